// The one small table of what differs between the operating systems that
// the host backend runs on. Everything above it, the DOS view of names,
// lookups, searches, devices, FAT volumes, drives, stamps, handles, output
// blocks and what an ending from outside does, is the same code on every
// system; dos/host/posix/ and dos/host/win32/ each give these calls for
// their system, and the build links exactly one of them. Nothing here calls
// back above the seam except through the ending handler handed to
// CatchEndings, and no policy lives here: time allowances, settings and the
// order of what an ending does are decided above.
//
// Names cross this layer as bytes. On a POSIX host they are the file
// system's own bytes. On Windows they are the bytes of the OEM code page
// (CP_OEMCP) where the UTF-16 name converts exactly; a name that does not is
// handed up as OddNamePrefix followed by its UTF-8 bytes, so that the DOS
// view treats it as a name with odd bytes and the layer can still open it
// again.
//
// Every call that can fail answers with the DOS error number that DOS gives
// for the same failure: each system's layer turns its own error codes into
// DOS ones in one place, its errors.cpp.
//
// The calls stand in sections, and each section names the file that holds
// its calls in dos/host/posix/ and in dos/host/win32/ alike.
#pragma once

#include "dos/services.h"

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <string_view>

namespace dos::host::os {

// The byte that starts a name which the system keeps in characters that
// the DOS view has no byte for. It is a control character, which no file
// name on either system starts with in practice and no DOS name holds.
constexpr char OddNamePrefix = '\x01';

// An open file, device or console handle of the system: a descriptor on a
// POSIX host, a HANDLE on Windows. NoFile is none, and is neither a
// descriptor (never negative) nor a value that Windows hands out: -1 is
// both INVALID_HANDLE_VALUE and the handle of the current process, -2 that
// of the current thread.
using File = intptr_t;
constexpr File NoFile = INTPTR_MIN;

// --- The process: process.cpp --------------------------------------------

// The start of the run, before anything else: the layer keeps what it needs
// of the program's arguments (the command tail is rebuilt from them on a
// POSIX host) and sets the process up as a batch job needs it (on Windows,
// no error dialog of the system for a drive without a medium or a crash).
void StartRun(int argc, char** argv);

// The value of an environment variable in the layer's own text for paths:
// the bytes themselves on a POSIX host, UTF-8 read from the wide
// environment on Windows, so that a path outside the ANSI code page works.
// false when the variable is not set.
bool Setting(const char* name, std::string& value);

// Ends the process at once with the status; standard output is flushed by
// the caller.
[[noreturn]] void Exit(uint8_t code);

// Tells the system that the memory of size bytes from start on is a work
// area that fills from its start, so that where the system has pages larger
// than its usual ones it may back the area with them: a large folder's keys
// then cost a few hundred page faults instead of thousands. The first two
// MiB keep the usual pages, so that a small folder's few keys never take a
// large page. It changes nothing that the program sees; on Windows, where
// large pages need a privilege, it does nothing.
void OfferLargePages(uint8_t* start, size_t size);

// --- Directories and their listings: directories.cpp ---------------------

enum class EntryType : uint8_t { Directory, File, Other };

// What the DOS view needs of one entry's status. modified is in seconds
// since 1970-01-01 00:00 UTC, whatever the system counts in. identity tells
// two entries apart on the whole machine (device and inode, or volume serial
// number and file index), or is { 0, 0 } where the system cannot tell it
// without opening the entry: a status by name on Windows comes from the
// directory's attributes, which hold no file index. The status of a
// directory (StatusOfDirectory) and of an open file always carry it. Nothing
// compares an unknown identity: a system that ignores case holds no second
// spelling of a name to tell apart.
struct EntryStatus {
    EntryType type = EntryType::Other;
    bool writable = true; // the owner may write it; otherwise it is read-only
    // The DOS attribute bits that the system keeps for the entry besides
    // read-only and directory: hidden, system and archive.
    uint8_t attributes = 0;
    uint64_t size = 0;
    int64_t modified = 0;
    uint64_t identity[2] = { 0, 0 };
};

// An open directory: lookups and listings relative to it need no path of
// any length. What it holds is the system's own (a descriptor that only
// looks names up on a POSIX host, the directory's full path on Windows);
// only the layer sees inside.
class Directory {
public:
    struct State;
    Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    ~Directory();
    bool IsOpen() const { return state_ != nullptr; }
    // For the layer.
    State* Get() const { return state_; }
    void Adopt(State* state);

private:
    State* state_ = nullptr;
};

// The system's drives, besides the diskette drives A: and B:, which the DOS
// view keeps apart whatever the system has behind those letters: on a POSIX
// host C: alone, the whole file system; on Windows every letter that Windows
// has. Letters are upper case. CurrentDrive is the drive of the process's
// current directory.
char CurrentDrive();
bool HasDrive(char letter);
// The root of a drive, and its current directory: the process's own on the
// current drive, elsewhere the one that cmd.exe keeps for the drive (its
// root where there is none). A drive that is there but cannot be read (no
// medium, a network drive that is gone) fails with ErrorDriveNotReady, at
// once and with no dialog.
ErrorCode OpenRoot(char letter, Directory& root);
ErrorCode OpenCurrent(char letter, Directory& current);
// The subdirectory name of parent into child, parent staying open. ".."
// is the system's own parent of the directory: the one above it on the disk
// on a POSIX host, the one above it in its path on Windows. The DOS view
// keeps the directories it walked down through, so that it asks for ".."
// only above the directory its walk started in.
ErrorCode OpenSubdirectory(const Directory& parent, std::string_view name, Directory& child);
// Whether the directory is the root of its drive.
bool IsRoot(const Directory& directory);

// Whether a lookup by name finds an entry whatever the case of its letters
// (and by the volume's short name), so that no other spelling of a name
// need be asked for.
bool NamesIgnoreCase();

// The status of the entry called name in directory, symlinks followed; an
// entry that gives no status is not there (ErrorFileNotFound), and so is a
// name that the system cannot hold.
ErrorCode StatusOf(const Directory& directory, std::string_view name, EntryStatus& status);
// The status of the directory itself; size is the bytes its own listing
// takes where the system tells it (0 where it does not).
ErrorCode StatusOfDirectory(const Directory& directory, EntryStatus& status);
// Holds the entry called name in directory, symlinks followed, a file or a
// directory, without reading it (where the system can, whatever its
// permissions): while the handle is open, the entry's identity
// (StatusOfFile) is its own, since the system gives it to no other entry
// before the entry is gone and its last handle closed. Close ends the hold.
ErrorCode HoldEntry(const Directory& directory, std::string_view name, File& held);

// One entry of a listing. shortName is the volume's own 8.3 name of the
// entry where the file system keeps one, else empty. The bytes of name are
// followed by a zero byte. When hasStatus is false, only status.type and
// status.attributes are known (a type of Other: not even that), and a
// caller that needs more asks StatusOf.
struct ListedEntry {
    std::string_view name;
    std::string_view shortName;
    bool hasStatus = false;
    EntryStatus status;
};

// A pass over a directory's entries, "." and ".." left out. Start fails
// when the directory cannot be read.
class Listing {
public:
    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing();
    ErrorCode Start(const Directory& directory);
    // The next entry, or false at the end; entry stays valid until the next
    // call.
    bool Next(ListedEntry& entry);
    void End();
    bool Started() const { return state_ != nullptr; }

private:
    void* state_ = nullptr;
};

// --- Files and handles: files.cpp ----------------------------------------

// The system's standard input, output and error; NoFile where there is
// none.
File StandardFile(Handle standard);

// Opens an existing regular file for reading (access 0), writing (1) or
// both (2); other entries fail with ErrorAccessDenied, and nothing blocks.
// No other program is locked out of the file while it is open.
ErrorCode OpenFile(const Directory& directory, std::string_view name, uint8_t access, File& file);
// Makes a regular file, open for reading and writing, and never follows a
// link to make or truncate something elsewhere. When exclusive, it is made
// only where nothing of that name stands, readable and writable by its
// owner only (mode 0600 on a POSIX host; on Windows a protected DACL that
// grants the process's user alone, so the folder's inherited permissions do
// not apply), and its handle may remove it (GuardFile, RemoveGuardedFile)
// whatever happens to its name meanwhile; else an existing file's contents
// are replaced. An exclusive file made between HoldEndings and AllowEndings
// is removed by an end at the bound (see the endings below).
ErrorCode MakeFile(const Directory& directory, std::string_view name, bool exclusive, File& file);
ErrorCode RemoveFile(const Directory& directory, std::string_view name);

struct Transfer {
    ErrorCode error;
    size_t count;
};
// One read: count 0 with Success is the end of the input (a pipe whose
// writer has gone included).
Transfer Read(File file, void* bytes, size_t count);
// One write. It takes at least one byte and answers how many, or fails
// with an error (a reader that has gone is an error, never the end of the
// process). A full pipe or device, and a handle left non-blocking by
// whoever shares it, is waited for. Success with a count of 0 means that
// nothing was taken yet but the write may go on: an ending came in the
// middle of it, or a pipe that only answers "full" was waited on for a
// moment; the caller writes the rest again.
Transfer Write(File file, const void* bytes, size_t count);
// Writes all of count bytes, waiting for a slow reader as long as it takes;
// false when the reader has gone or the write failed. Safe at an ending:
// the bound of an ending (CatchEndings) ends a wait that lasts too long.
bool WriteAll(File file, const void* bytes, size_t count);
struct Position {
    ErrorCode error;
    uint64_t offset;
};
Position Seek(File file, int64_t offset, SeekOrigin origin);
ErrorCode Close(File file);
ErrorCode StatusOfFile(File file, EntryStatus& status);

// What stands behind an open handle, as a DOS device information word
// tells it: a terminal (console), another character device or a pipe, or a
// file on a disk.
enum class HandleKind : uint8_t { Console, Device, DiskFile, Invalid };
HandleKind KindOf(File file);
// A new handle of the standard input (reading) or output, for CON.
ErrorCode DuplicateStandard(Handle standard, File& file);
// The system's null device.
ErrorCode OpenNull(bool reading, File& file);
// Whether the system has its own rule for which final components name a
// device, and if so, in device, its answer for this one; false leaves the
// answer to the DOS view's table of DOS devices.
bool SystemDeviceName(std::string_view component, bool& device);

// --- The printer: printer.cpp --------------------------------------------

// The printer device or file at path, or the system's own printer where
// path is empty, opened for writing (WriteWaiting) without creating
// anything and without waiting.
ErrorCode OpenPrinter(const std::string& path, File& file);
// Writes to a device that may not take the bytes at all, such as a printer
// that is off line: it waits for room at most millisecondsLeft in all and
// takes the time it waited off millisecondsLeft; once that is used up, the
// write fails with ErrorGeneralFailure.
Transfer WriteWaiting(File file, const void* bytes, size_t count, uint32_t& millisecondsLeft);

// --- Time: time.cpp ------------------------------------------------------

// A stamp in the local time of the system's time zone. false when the
// system cannot show that moment at all.
struct CivilTime {
    int64_t year;
    int month, day, hour, minute, second;
};
bool LocalTime(int64_t seconds, CivilTime& civil);
int64_t Now();

// --- The command tail: command_tail.cpp ----------------------------------

// The command tail as the system hands it to a DOS program: the text after
// the program's name, from the blank that ends the name on, in DOS bytes; at
// most capacity bytes, up to the first CR. Returns the count.
int ReadCommandTail(char* text, int capacity);

// The same tail as the system's users write names in it: each blank that
// belongs to a name is NameBlank (dos/services.h). On Windows a quote
// anywhere in a word opens or closes a quoted stretch, whose blanks belong
// to the word, and is dropped; a quote that never closes runs to the end of
// the tail. On a POSIX host each argument is one name. The tail is cut at
// capacity before the quotes go, as the system cuts the line as typed.
int ReadNameTail(char* text, int capacity);

// --- Endings from outside: endings.cpp -----------------------------------
//
// An ending is Ctrl-C, Ctrl-Break, or a signal or console event whose
// default is to end the process. What an ending does is decided above the
// seam (endings.cpp); the layer catches it, holds it back, stops and
// resumes the run, removes the guarded file and ends the process.
//
// The handler is called once, for the first ending, with the run stopped
// where the ending found it and outside the making of a work file: on a
// POSIX host in a signal handler on the run's own thread; on Windows on the
// system's thread for the console event, the run's thread suspended. Either
// way the run's memory stands still while the handler looks at it. The
// handler may call only what is marked "safe at an ending" here, and its
// own lock-free state. It removes the guarded file first, then admits
// further endings, and then either ends the process (EndAsInterrupted) or
// lets the run go on (ResumeRun) and returns.
//
// Every ending keeps this order. A further ending waits until the handler
// has admitted it, then removes the guarded file (if one is guarded by
// then) and ends the process at once. boundMilliseconds after the first
// ending came, the process ends as interrupted by it, whatever the run or
// the handler waits for then (a write to a reader that never reads, a work
// file's making that the system holds), and that end too removes the
// guarded file first. The file goes once: whoever takes it from the layer,
// by one atomic exchange, removes it, and no ending ends the process while
// another removes it.
//
// The bound is kept by a thread of the layer's own, which needs nothing of
// the run's thread: on a POSIX host a keeper thread that the layer starts
// with CatchEndings; on Windows a thread that the first event starts.
using EndingHandler = void (*)(int ending);
void CatchEndings(EndingHandler handler, unsigned boundMilliseconds);
// Holds the endings back from before a work file is made (MakeFile,
// exclusive) until it is guarded: the handler is not called meanwhile, and
// the run goes on up to AllowEndings, where an ending that came meanwhile
// comes in. The bound runs meanwhile all the same. The file that MakeFile
// makes is known to the layer from the moment the system's call returns,
// so that an end at the bound or by a further ending removes it as it
// would the guarded file; AllowEndings forgets it (it is guarded by then,
// or not to be guarded). How each layer covers a create that the system
// holds for longer than the bound:
// - POSIX: the run's thread blocks the endings and the keeper takes them.
//   The file is made without a name (O_TMPFILE) and noted before a link
//   gives it its name, so that at any moment it either has no name, which
//   the end of the process takes away, or is noted, and the keeper removes
//   it at the bound; should the keeper look before the link has named it,
//   the run's thread removes it as the link returns, and the end waits a
//   moment for that. A file system without unnamed files makes the file by
//   O_EXCL, noted as the call returns, in the same way; there a create that
//   the system holds past the bound and that moment may leave the file.
// - Windows: the first event waits for the hold's end and the bound's
//   thread runs meanwhile. At the bound, a create still under way is
//   cancelled (CancelSynchronousIo) and the run's thread is given a moment
//   to come out of it and note what it made; then the noted file is removed
//   and the process ends.
// Either may be called when not needed.
void HoldEndings();
void AllowEndings();
// Safe at an ending: lets further endings in, which until then wait.
void AdmitFurtherEndings();
// Safe at an ending: lets the stopped run go on.
void ResumeRun();
// While a file is guarded, RemoveGuardedFile removes it: the very file that
// is open, never another that has taken its name since. GuardFile answers
// false when it cannot guard that file, or when name does not lead to it
// where the layer removes the file by its name; the layer copies what it
// needs.
bool GuardFile(const Directory& directory, std::string_view name, File file);
void ReleaseFile();
// Safe at an ending: removes the guarded file, and one that MakeFile made
// during a hold, once.
void RemoveGuardedFile();
// Ends the process as the system ends a program that the ending
// interrupted: killed by that signal on a POSIX host, with
// STATUS_CONTROL_C_EXIT on Windows. Safe at an ending.
[[noreturn]] void EndAsInterrupted(int ending);

// --- Diskettes and the volumes' space: disks.cpp -------------------------

// The error bytes of a failed raw read of a diskette's device or image, as
// INT 25h reports them.
namespace disk_error {
constexpr uint8_t None = 0x00;
constexpr uint8_t NotReady = 0x02; // no device or image, or no medium
constexpr uint8_t SectorNotFound = 0x08; // past the end of the volume
constexpr uint8_t GeneralFailure = 0x0C; // any other failure
} // namespace disk_error

// The system's own device of diskette drive A or B, for a drive map that
// names no image; whether a device or image path has something behind it;
// and the device or image opened for raw reads without blocking. The
// answers are disk error bytes.
const char* DisketteDevice(char letter);
bool DiskettePresent(const std::string& path);
uint8_t OpenDiskImage(const std::string& path, File& file);
uint8_t ReadDiskBytes(File file, uint64_t offset, void* buffer, size_t count);
// The size of an open image, or false where the system cannot tell it.
bool DiskImageSize(File file, uint64_t& size);

// The space of a drive's volume in bytes.
bool HostSpace(char letter, uint64_t& totalBytes, uint64_t& freeBytes);

} // namespace dos::host::os
