// Directories on a POSIX host: a directory is held by a descriptor that
// only looks names up in it (O_PATH), so that a folder that may be searched
// but not read can still be walked through, and no path, however long,
// stands between a program and the folders it works in. A listing is one
// readdir pass, which tells each entry's type without a status call.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dos::host::os {
using posix::DescriptorOf;
using posix::ErrorFromErrno;
using posix::FillStatus;

namespace {

#ifdef O_PATH
constexpr int LookupOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int LookupOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The attributes that a POSIX host keeps in a name and a type: a name that
// starts with a dot is hidden, and every regular file has its archive bit.
uint8_t AttributesOf(const char* name, EntryType type)
{
    bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
    uint8_t attributes = type == EntryType::File ? attribute::Archive : 0;
    return name[0] == '.' && !dots ? static_cast<uint8_t>(attributes | attribute::Hidden) : attributes;
}

struct ListingState {
    int descriptor = -1; // open for reading, until the first Next
    DIR* stream = nullptr;
};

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

Listing::~Listing() { End(); }

ErrorCode Listing::Start(const Directory& directory)
{
    End();
    // The directory is opened for reading at once, so that a directory that
    // cannot be read fails here; the stream with its buffer comes with the
    // first entry asked for.
    int descriptor = ::openat(DescriptorOf(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return ErrorFromErrno(errno);
    auto* state = new ListingState;
    state->descriptor = descriptor;
    state_ = state;
    return Success;
}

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
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entry.name = name;
        entry.shortName = {};
        entry.hasStatus = false;
        // A link, or a type the file system does not tell, is known only by
        // its status.
        entry.status.type = found->d_type == DT_DIR ? EntryType::Directory
            : found->d_type == DT_REG               ? EntryType::File
                                                    : EntryType::Other;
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

} // namespace dos::host::os

namespace dos::host::posix {

// A directory that is not open has no descriptor, and every call on it
// fails as on a closed one.
int DescriptorOf(const os::Directory& directory) { return directory.IsOpen() ? directory.Get()->descriptor : -1; }

} // namespace dos::host::posix
