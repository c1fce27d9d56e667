// The DOS and BIOS services that the tools call. One interface, two backends:
// dos/real/ issues the interrupts on a DOS machine, dos/host/ gives the same
// answers on a modern system, through its layer for a POSIX host or for
// Windows (dos/host/os.h). The build links exactly one of them. Each section
// below names the files of both backends that hold its services.
//
// Every service returns its outcome as a value: 0 for success, otherwise the
// DOS error number. Names are handed over as DOS receives them: a field that
// ends at its first blank or zero byte.
#pragma once

#include <stdint.h>

namespace dos {

using ErrorCode = uint16_t;
using Handle = uint16_t;

constexpr ErrorCode Success = 0;
constexpr ErrorCode ErrorInvalidFunction = 0x01;
constexpr ErrorCode ErrorFileNotFound = 0x02;
constexpr ErrorCode ErrorPathNotFound = 0x03;
constexpr ErrorCode ErrorTooManyOpenFiles = 0x04;
constexpr ErrorCode ErrorAccessDenied = 0x05;
constexpr ErrorCode ErrorInvalidHandle = 0x06;
constexpr ErrorCode ErrorInsufficientMemory = 0x08;
constexpr ErrorCode ErrorInvalidDrive = 0x0F;
constexpr ErrorCode ErrorNoMoreFiles = 0x12;
// DOS numbers the critical errors from 13h on, in the order of their error
// codes: code 00h, a write-protected disk, is error 13h, code 02h, not
// ready, error 15h, and code 0Ch, a general failure, error 1Fh.
constexpr ErrorCode FirstCriticalError = 0x13;
constexpr ErrorCode ErrorWriteProtected = 0x13;
constexpr ErrorCode ErrorDriveNotReady = 0x15;
constexpr ErrorCode ErrorGeneralFailure = 0x1F;
constexpr ErrorCode ErrorSharingViolation = 0x20;
constexpr ErrorCode ErrorLockViolation = 0x21;
constexpr ErrorCode ErrorDiskFull = 0x27;
constexpr ErrorCode ErrorFileExists = 0x50;

constexpr Handle StandardInput = 0;
constexpr Handle StandardOutput = 1;
constexpr Handle StandardError = 2;
constexpr Handle NoHandle = 0xFFFF;

// The exit status of a run that cannot give a result of its own: a
// processor, DOS or memory too small for it, a setting that is not what the
// manual page says, an Abort at a critical-error prompt. (The start of the
// DOS programs, dos/real/start.S, gives it as the 63h of its "movw $0x4C63".)
constexpr uint8_t FatalExitStatus = 99;

// The longest name, path included, that the services pass on. Longer names
// fail with "path not found", on both backends alike.
constexpr int MaxNameLength = 127;

namespace attribute {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t System = 0x04;
constexpr uint8_t VolumeLabel = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
constexpr uint8_t Device = 0x40; // what a search finds for a device name
} // namespace attribute

struct FileStamp {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

// Bytes 0 to 42 are the disk transfer area that Find First and Find Next
// fill, laid out exactly as DOS writes it. The backend then unpacks the
// stamp and puts the found attribute into attributeWord, which holds the
// search mask before the call.
struct __attribute__((packed)) SearchRecord {
    uint8_t reserved[21];
    uint8_t foundAttribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
    FileStamp stamp;
    uint16_t attributeWord;
};
static_assert(sizeof(SearchRecord) == 43 + 12 + 2);

struct DiskReadBlock {
    uint16_t sectorCount;
    uint16_t firstSector;
    char driveLetter;
    uint16_t resultWord;
};

struct DiskSpace {
    uint16_t availableClusters;
    uint16_t totalClusters;
    uint16_t bytesPerSector;
    uint16_t sectorsPerCluster;
    // The critical error that the call met, as the DOS error number of its
    // error code (ErrorDriveNotReady for code 02h), or Success.
    ErrorCode criticalError;
};

struct DosVersion {
    uint8_t major;
    uint8_t minor;
};

struct OpenResult {
    ErrorCode error;
    Handle handle; // NoHandle when error is not Success
};

struct TransferResult {
    ErrorCode error;
    uint16_t count; // bytes moved when error is Success
};

// A DOS date and time word pair unpacked into its six fields.
FileStamp UnpackStamp(uint16_t date, uint16_t time);

// --- Process -------------------------------------------------------------
//
// host/process.cpp, host/guard.cpp, host/handles.cpp; real/process.cpp,
// real/interruption.cpp.

DosVersion GetDosVersion();

// The raw command tail: its count and its characters followed by the CR, as
// DOS keeps it in the program segment prefix (at most 127 bytes).
struct RawTail {
    uint8_t count;
    const char* text;
};
RawTail GetCommandTail();

// The command tail as the system's users write names in it, for the tools
// that take names; on DOS the command tail itself. A blank that belongs to
// a name there travels as NameBlank, which no name holds, so that a name
// still ends at its first blank; the services make it a blank again. On
// Windows a quote anywhere in a word opens or closes a quoted stretch whose
// blanks belong to the word, and the quotes are gone, as cmd.exe reads a
// name; on a POSIX host each argument is one name, as the shell handed it.
RawTail GetNameTail();
constexpr char NameBlank = '\x1F';

// The memory that lies between the program's data and its stack, for the
// one tool that keeps a work area. size is 0 when there is none to be had.
struct WorkArea {
    uint8_t* start;
    uint32_t size;
};
WorkArea GetWorkArea();

[[noreturn]] void TerminateWithReturnCode(uint8_t code);

// Closes every handle that a file service opened and that is still open.
void CloseAllFiles();

// The work file that a run must not leave behind when it is ended from
// outside: Ctrl-C or Ctrl-Break, Abort at a critical-error prompt, and on
// the host every signal whose default action ends the process. While a
// file is guarded, such an ending closes and deletes it before the process
// ends. name is a name field as the file services take it; it and the
// handle must stay valid until ReleaseWorkFile. One file at a time is
// guarded.
//
// PrepareWorkFileGuard comes before the file is created, and makes ready
// what the guard works through. On DOS it installs the Ctrl-C (INT 23h) and
// critical-error (INT 24h) hooks, by DOS calls at which a Ctrl-C may end
// the run. Made before the creation, those calls cannot end it between the
// creation and GuardWorkFile, which makes no DOS call, so nothing can leave
// the file behind. The hooks pass every ending on as before while nothing
// is guarded. On the host, the endings wait from a Create New until the new
// file is guarded or closed, so a work file is guarded right after its
// creation.
void PrepareWorkFileGuard();
void GuardWorkFile(const char* name, Handle handle);
void ReleaseWorkFile();

// --- Console and handles -------------------------------------------------
//
// host/handles.cpp, host/process.cpp; real/process.cpp.

// Gives DOS the chance to act on a pending Ctrl-C or Ctrl-Break.
void CheckStandardInputStatus();

struct DeviceInformation {
    ErrorCode error;
    uint16_t word;
};
DeviceInformation GetDeviceInformation(Handle handle);

namespace device {
constexpr uint16_t CharacterDevice = 0x80;
constexpr uint16_t RawMode = 0x20;
} // namespace device

// Sets the low byte of a character device's information word (IOCTL 4401h),
// for instance its raw-mode bit. A handle that is not a character device
// answers ErrorInvalidFunction.
ErrorCode SetDeviceInformation(Handle handle, uint16_t word);

TransferResult Write(Handle handle, const void* bytes, uint16_t count);
TransferResult Read(Handle handle, void* bytes, uint16_t count);

enum class SeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };
struct SeekResult {
    ErrorCode error;
    uint32_t position;
};
SeekResult Seek(Handle handle, int32_t offset, SeekOrigin origin);

// --- Files and directories -----------------------------------------------
//
// host/search.cpp, host/open_create_delete.cpp, host/resolve.cpp,
// host/stamps.cpp, host/handles.cpp; real/files.cpp, real/directories.cpp.

// What a search fills in besides the name and the attribute word. The DOS
// backend always fills the whole record. The host backend leaves the size,
// date, time, stamp and the read-only bit unfilled for NamesOnly, which
// spares it a status call for every entry of a large directory; the mask
// still selects entries exactly as with Everything. CountOnly is for a
// caller that reads nothing of a found entry: the host backend may then
// leave the name unfilled too, which spares a long host name the hash of
// its alias wherever the pattern takes any alias digits. Every fill finds
// the same entries.
enum class SearchFill : uint8_t { Everything, NamesOnly, CountOnly };

ErrorCode FindFirst(const char* name, SearchRecord& record, SearchFill fill = SearchFill::Everything);
ErrorCode FindNext(SearchRecord& record, SearchFill fill = SearchFill::Everything);

// Whether the directory that a search for name looks through is the
// current directory of the current drive, however name spells it: "*.*",
// "C:*.*", ".\*.*", "..\HERE\*.*" and a full path may all be the same
// directory. False when that directory cannot be told, as for a path that
// does not exist.
bool SearchesCurrentDirectory(const char* name);

ErrorCode DeleteFile(const char* name);
OpenResult OpenFile(const char* name, uint8_t accessMode);
OpenResult CreateFile(const char* name); // replaces an existing file
OpenResult CreateNewFile(const char* name); // fails when the name exists
ErrorCode GetFileDateTime(Handle handle, FileStamp& stamp);
ErrorCode CloseFile(Handle handle);

// --- Drives and devices --------------------------------------------------
//
// host/drive_services.cpp, host/printer.cpp; real/devices.cpp.

// The current drive as a letter, "A" for drive 0.
char GetCurrentDrive();

// drive is a letter; anything below "A" means the current drive. An invalid
// drive answers sectorsPerCluster FFFFh; the call itself never fails. A
// drive that cannot be read answers FFFFh too, and tells in criticalError
// why, where the critical-error handler is in force.
DiskSpace GetDiskFreeSpace(char drive);

// Reads block.sectorCount sectors into buffer. Returns 0 on success and 1 on
// failure; block.resultWord then holds the error byte in its low byte and the
// low byte of the flags at the return in its high byte.
ErrorCode AbsoluteDiskRead(DiskReadBlock& block, void* buffer);

// From DOS 3.0 on, makes every critical error fail the call instead of
// prompting the user (Ignore where DOS allows that and not Fail), and keeps
// the error code for the service that made the call. Below 3.0 it installs
// nothing.
void InstallCriticalErrorHandler();

uint16_t GetEquipmentList();

// Whether the printer that handle, a character device, leads to cannot
// exist: the handle is the PRN device of DOS itself, local, which prints
// through the ROM BIOS's printer service (INT 17h) to the first parallel
// port, and the BIOS lists no such port. The BIOS gives no error bit for a
// port that is not there, so DOS reports every write to it as done. False
// wherever PRN may lead elsewhere (a network printer, a driver of its own,
// printer output that MODE or a network shell sends on through a service
// of its own) and wherever that cannot be told, as before DOS 3.1 and on
// the host.
bool PrinterPortMissing(Handle handle);

} // namespace dos
