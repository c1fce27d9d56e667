// The one small table of what differs between the operating systems that
// the host backend runs on. Everything above it, the DOS view of names,
// lookups, searches, devices, FAT volumes, drives, stamps, handles and
// output blocks, is the same code on every system; dos/host/posix/ and
// dos/host/win32/ each give these calls for their system, and the build
// links exactly one of them.
//
// Names cross this layer as bytes. On a POSIX host they are the file
// system's own bytes. On Windows they are the console's OEM code page where
// the UTF-16 name converts exactly; a name that does not is handed up as
// OddNamePrefix followed by its UTF-8 bytes, so that the DOS view treats it
// as a name with odd bytes and the layer can still open it again.
//
// Every call that can fail answers with the DOS error number that DOS gives
// for the same failure: each system's layer turns its own error codes into
// DOS ones in one place.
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
// POSIX host, a HANDLE on Windows. NoFile is none.
using File = intptr_t;
constexpr File NoFile = -1;

// The system's standard input, output and error.
File StandardFile(Handle standard);

enum class EntryType : uint8_t { Directory, File, Other };

// What the DOS view needs of one entry's status. modified is in seconds
// since 1970-01-01 00:00 UTC, whatever the system counts in; identity tells
// two entries apart on the whole machine (device and inode, or volume serial
// number and file index). On Windows only the status of a directory and that
// of a link followed through a handle carry it: a status by name comes from
// the directory's attributes, which hold no file index, and leaves it 0.
// Nothing compares the identities of such entries there: a system that
// ignores case holds no second spelling of a name to tell apart.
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
// any length. native is the system's own (a descriptor on a POSIX host);
// path is the directory's name as the layer needs it again (Windows).
struct Directory {
    File native = NoFile;
    std::string path;
    Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    ~Directory();
};

// The root of drive C: and the process's current directory.
ErrorCode OpenRoot(Directory& root);
ErrorCode OpenCurrent(Directory& current);
// The subdirectory name of parent ("..", the parent itself), into child;
// parent stays open.
ErrorCode OpenSubdirectory(const Directory& parent, std::string_view name, Directory& child);
// Whether the directory is the root of drive C:.
bool IsRoot(const Directory& directory);

// Whether a lookup by name finds an entry whatever the case of its letters
// (and by the volume's short name), so that no other spelling of a name
// need be asked for.
bool NamesIgnoreCase();

// The status of the entry called name in directory, symlinks followed; an
// entry that gives no status is not there (ErrorFileNotFound).
ErrorCode StatusOf(const Directory& directory, std::string_view name, EntryStatus& status);
// The status of the directory itself; size is the bytes its own listing
// takes where the system tells it (0 where it does not).
ErrorCode StatusOfDirectory(const Directory& directory, EntryStatus& status);

// One entry of a listing. shortName is the volume's own 8.3 name of the
// entry where the file system keeps one, else empty. The bytes of name are
// followed by a zero byte. When hasStatus is
// false, only status.type and status.attributes are known (a type of
// Other: not even that), and a caller that needs more asks StatusOf.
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

// Opens an existing regular file for reading (access 0), writing (1) or
// both (2); other entries fail with ErrorAccessDenied, and nothing blocks.
ErrorCode OpenFile(const Directory& directory, std::string_view name, uint8_t access, File& file);
// Makes a new regular file where nothing of that name stands (no link is
// followed), open for reading and writing; readable by the owner only when
// exclusive, else replacing an existing file's contents.
ErrorCode CreateFile(const Directory& directory, std::string_view name, bool exclusive, File& file);
ErrorCode DeleteFile(const Directory& directory, std::string_view name);

struct Transfer {
    ErrorCode error;
    size_t count;
};
// One read or write; a write to a pipe whose reader has gone fails with an
// error instead of ending the process.
Transfer Read(File file, void* bytes, size_t count);
Transfer Write(File file, const void* bytes, size_t count);
// Writes all of count bytes, waiting for a slow reader as long as it takes;
// false when the reader has gone or the write failed.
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

// A stamp in the local time of the system's time zone. false when the
// system cannot show that moment at all.
struct CivilTime {
    int64_t year;
    int month, day, hour, minute, second;
};
bool LocalTime(int64_t seconds, CivilTime& civil);
int64_t Now();

// The command tail as the system hands it to a DOS program: the text after
// the program's name, from the blank that ends the name on, in DOS bytes; at
// most capacity bytes, up to the first CR. Returns the count.
int ReadCommandTail(char* text, int capacity);

// Where the run's ending from outside is caught: Ctrl-C, Ctrl-Break and
// the signals or console events that end a process. CatchEndings arms it at
// the start of the run. While a file is guarded, such an ending removes it
// (only while name in directory still leads to the open file) before the
// process ends as the system ends an interrupted program. GuardFile answers
// false when it cannot guard that file, or when name does not lead to it
// where the layer removes the file by its name; the layer copies what it
// needs.
void CatchEndings();
bool GuardFile(const Directory& directory, std::string_view name, File file);
void ReleaseFile();
// Holds the endings back from before a work file is made until it is
// guarded, so that no ending falls between the two.
void HoldEndings();
void AllowEndings();
// Writes out the rest of the gathered output and ends the run as the ending
// that the handler left to the writer of that output (LeaveEndingToWriter)
// would have ended it.
[[noreturn]] void EndByEnding(int ending);

// Whether the system has its own rule for which final components name a
// device, and if so, in device, its answer for this one; false leaves the
// answer to the DOS view's table of DOS devices.
bool SystemDeviceName(std::string_view component, bool& device);

// The printer: PRN's device or file (BATCHLEVEL_PRN, else the system's
// printer), opened for writing without creating anything and without
// waiting. Writes give up when the device takes nothing for the printer's
// time allowance over the whole run.
ErrorCode OpenPrinter(File& file);
Transfer WriteToPrinter(File file, const void* bytes, size_t count);

// The system's own device of diskette drive A or B, for a drive map that
// names no image; whether a device or image path has something behind it;
// and the device or image opened for raw reads without blocking. The
// answers are disk error bytes (drives.h).
const char* DisketteDevice(char letter);
bool DiskettePresent(const char* path);
uint8_t OpenDiskImage(const char* path, File& file);
uint8_t ReadDiskBytes(File file, uint64_t offset, void* buffer, size_t count);
// The size of an open image, or false where the system cannot tell it.
bool DiskImageSize(File file, uint64_t& size);

// The space of drive C:'s volume in bytes.
bool HostSpace(uint64_t& totalBytes, uint64_t& freeBytes);

// Ends the process at once with the status; standard output is flushed by
// the caller.
[[noreturn]] void Exit(uint8_t code);

} // namespace dos::host::os
