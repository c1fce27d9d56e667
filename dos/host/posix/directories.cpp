// Directories on a POSIX host: a directory is held by a descriptor that
// only looks names up in it (O_PATH), so that a folder that may be searched
// but not read can still be walked through, and no path, however long,
// stands between a program and the folders it works in. A listing is one
// pass over the directory's entries, which tells each entry's type without a
// status call: on Linux straight from getdents64 into a buffer of the
// listing's own, since a large folder's listing costs little more than that
// call, and readdir's copy and checks would show; elsewhere through
// readdir.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace dos::host::os {
using posix::DescriptorOf;
using posix::ErrorFromErrno;
using posix::FillStatus;

namespace {

#ifdef O_PATH
constexpr int LookupOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr int HoldOnly = O_PATH | O_CLOEXEC;
#else
constexpr int LookupOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Without a descriptor that only names its entry, an entry that may not be
// read cannot be held.
constexpr int HoldOnly = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif

bool IsDotEntry(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// The attributes that a POSIX host keeps in a name and a type: a name that
// starts with a dot is hidden, and every regular file has its archive bit.
uint8_t AttributesOf(const char* name, EntryType type)
{
    uint8_t attributes = type == EntryType::File ? attribute::Archive : 0;
    return name[0] == '.' && !IsDotEntry(name) ? static_cast<uint8_t>(attributes | attribute::Hidden) : attributes;
}

EntryType TypeOf(unsigned char type)
{
    // A link, or a type the file system does not tell, is known only by its
    // status.
    return type == DT_DIR ? EntryType::Directory : type == DT_REG ? EntryType::File : EntryType::Other;
}

#ifdef __linux__

// The records that getdents64 writes: an inode number and an offset of 8
// bytes each, the record's length in 2 bytes, the type in 1, then the
// zero-ended name; each record starts 8-byte aligned.
constexpr size_t RecordLengthAt = 16;
constexpr size_t RecordTypeAt = 18;
constexpr size_t RecordNameAt = 19;
constexpr size_t ListingBufferSize = 32 * 1024;

struct ListingState {
    int descriptor = -1;
    size_t at = 0; // the next record in the buffer
    size_t fill = 0; // bytes of records in the buffer
    bool ended = false;
    alignas(8) char buffer[ListingBufferSize];
};

// The next record of the directory, or nullptr at its end or when it cannot
// be read further.
const char* NextRecord(ListingState& state)
{
    if (state.at >= state.fill) {
        if (state.ended)
            return nullptr;
        long got = ::syscall(SYS_getdents64, state.descriptor, state.buffer, sizeof state.buffer);
        if (got <= 0) {
            state.ended = true;
            return nullptr;
        }
        state.fill = static_cast<size_t>(got);
        state.at = 0;
    }
    const char* record = state.buffer + state.at;
    uint16_t length;
    std::memcpy(&length, record + RecordLengthAt, sizeof length);
    state.at += length;
    return record;
}

#else

struct ListingState {
    int descriptor = -1; // open for reading, until the first Next
    DIR* stream = nullptr;
};

#endif

} // namespace

// A descriptor that only looks names up in the directory.
struct Directory::State {
    int descriptor;
};

Directory::Directory(Directory&& other) noexcept
    : state_(std::exchange(other.state_, nullptr))
{
}

Directory& Directory::operator=(Directory&& other) noexcept
{
    if (this != &other)
        Adopt(std::exchange(other.state_, nullptr));
    return *this;
}

Directory::~Directory() { Adopt(nullptr); }

void Directory::Adopt(State* state)
{
    if (state_) {
        ::close(state_->descriptor);
        delete state_;
    }
    state_ = state;
}

namespace {

ErrorCode OpenDirectory(int at, const char* name, Directory& directory)
{
    int descriptor = ::openat(at, name, LookupOnly);
    if (descriptor < 0)
        return ErrorPathNotFound;
    directory.Adopt(new Directory::State { descriptor });
    return Success;
}

} // namespace

// The whole file system is drive C:.
char CurrentDrive() { return 'C'; }

bool HasDrive(char letter) { return letter == 'C'; }

ErrorCode OpenRoot(char, Directory& root) { return OpenDirectory(AT_FDCWD, "/", root); }

ErrorCode OpenCurrent(char, Directory& current) { return OpenDirectory(AT_FDCWD, ".", current); }

ErrorCode OpenSubdirectory(const Directory& parent, std::string_view name, Directory& child)
{
    return OpenDirectory(DescriptorOf(parent), std::string(name).c_str(), child);
}

bool NamesIgnoreCase() { return false; }

bool IsRoot(const Directory& directory)
{
    struct stat here;
    struct stat root;
    return ::fstat(DescriptorOf(directory), &here) == 0 && ::stat("/", &root) == 0 && here.st_dev == root.st_dev
        && here.st_ino == root.st_ino;
}

ErrorCode StatusOf(const Directory& directory, std::string_view name, EntryStatus& status)
{
    std::string text(name);
    struct stat found;
    if (::fstatat(DescriptorOf(directory), text.c_str(), &found, 0) != 0)
        return ErrorFromErrno(errno);
    FillStatus(found, status);
    status.attributes = AttributesOf(text.c_str(), status.type);
    return Success;
}

ErrorCode StatusOfDirectory(const Directory& directory, EntryStatus& status)
{
    struct stat found;
    if (::fstat(DescriptorOf(directory), &found) != 0)
        return ErrorFromErrno(errno);
    FillStatus(found, status);
    return Success;
}

ErrorCode HoldEntry(const Directory& directory, std::string_view name, File& held)
{
    int descriptor = ::openat(DescriptorOf(directory), std::string(name).c_str(), HoldOnly);
    if (descriptor < 0)
        return ErrorFromErrno(errno);
    held = descriptor;
    return Success;
}

Listing::~Listing() { End(); }

ErrorCode Listing::Start(const Directory& directory)
{
    End();
    // The directory is opened for reading at once, so that a directory that
    // cannot be read fails here.
    int descriptor = ::openat(DescriptorOf(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return ErrorFromErrno(errno);
    auto* state = new ListingState;
    state->descriptor = descriptor;
    state_ = state;
    return Success;
}

#ifdef __linux__

bool Listing::Next(ListedEntry& entry)
{
    auto* state = static_cast<ListingState*>(state_);
    if (!state)
        return false;
    for (;;) {
        const char* record = NextRecord(*state);
        if (!record)
            return false;
        const char* name = record + RecordNameAt;
        if (IsDotEntry(name))
            continue;
        entry.name = name;
        entry.shortName = {};
        entry.hasStatus = false;
        entry.status.type = TypeOf(static_cast<unsigned char>(record[RecordTypeAt]));
        entry.status.attributes = AttributesOf(name, entry.status.type);
        return true;
    }
}

void Listing::End()
{
    auto* state = static_cast<ListingState*>(state_);
    if (state) {
        ::close(state->descriptor);
        delete state;
    }
    state_ = nullptr;
}

#else

bool Listing::Next(ListedEntry& entry)
{
    auto* state = static_cast<ListingState*>(state_);
    if (!state)
        return false;
    if (!state->stream) {
        if (state->descriptor < 0)
            return false;
        state->stream = ::fdopendir(state->descriptor);
        if (!state->stream) {
            ::close(state->descriptor);
            state->descriptor = -1;
            return false;
        }
    }
    for (;;) {
        const dirent* found = ::readdir(state->stream);
        if (!found)
            return false;
        const char* name = found->d_name;
        if (IsDotEntry(name))
            continue;
        entry.name = name;
        entry.shortName = {};
        entry.hasStatus = false;
        entry.status.type = TypeOf(found->d_type);
        entry.status.attributes = AttributesOf(name, entry.status.type);
        return true;
    }
}

void Listing::End()
{
    auto* state = static_cast<ListingState*>(state_);
    if (state) {
        if (state->stream)
            ::closedir(state->stream);
        else if (state->descriptor >= 0)
            ::close(state->descriptor);
        delete state;
    }
    state_ = nullptr;
}

#endif

} // namespace dos::host::os

namespace dos::host::posix {

// A directory that is not open has no descriptor, and every call on it
// fails as on a closed one.
int DescriptorOf(const os::Directory& directory) { return directory.IsOpen() ? directory.Get()->descriptor : -1; }

} // namespace dos::host::posix
