// Files and handles on a POSIX host: opening, making and deleting entries
// by name in a directory's descriptor, and the transfers on a descriptor.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace dos::host {

void posix::FillStatus(const struct stat& status, os::EntryStatus& entry)
{
    entry.type = S_ISDIR(status.st_mode) ? os::EntryType::Directory
        : S_ISREG(status.st_mode)        ? os::EntryType::File
                                         : os::EntryType::Other;
    entry.writable = (status.st_mode & S_IWUSR) != 0;
    entry.attributes = entry.type == os::EntryType::File ? attribute::Archive : 0;
    entry.size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
    entry.modified = status.st_mtime;
    entry.identity[0] = status.st_dev;
    entry.identity[1] = status.st_ino;
}

} // namespace dos::host

namespace dos::host::os {
using posix::DescriptorOf;
using posix::ErrorFromErrno;

namespace {

// Opens a name without blocking and without taking a terminal, then
// accepts it only as a regular file (or, for the null device, a character
// device), and makes it blocking again.
ErrorCode OpenAccepted(int directory, const char* name, int flags, mode_t mode, bool deviceWanted, File& file)
{
    int descriptor = ::openat(directory, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor < 0)
        return ErrorFromErrno(errno);
    struct stat status;
    bool accepted
        = ::fstat(descriptor, &status) == 0 && (deviceWanted ? S_ISCHR(status.st_mode) : S_ISREG(status.st_mode));
    if (!accepted) {
        ::close(descriptor);
        return ErrorAccessDenied;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    file = descriptor;
    return Success;
}

// An exclusive file is made first without a name, in the folder where it
// is to stand, and noted; only then does a link give it its name, which
// fails where anything stands, as O_EXCL does, and never follows a link.
// So there is no moment at which the file has its name and the layer does
// not know it: should the run end while the system still holds it in
// either call, there is nothing to leave or the note removes it (os.h). A
// file system without unnamed files gets the file by O_EXCL, noted as soon
// as the call returns.
ErrorCode MakeExclusive(int directory, const char* name, File& file)
{
#ifdef O_TMPFILE
    int unnamed = ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        if (!posix::StartNaming()) {
            ::close(unnamed);
            return ErrorAccessDenied;
        }
        posix::NoteMadeFile(directory, name, unnamed);
        // The link by the descriptor's path needs no privilege; the one by
        // the descriptor itself is for a system without /proc.
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", unnamed);
        int linked = ::linkat(AT_FDCWD, path, directory, name, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST)
            linked = ::linkat(unnamed, "", directory, name, AT_EMPTY_PATH);
        int error = errno;
        posix::EndNaming(directory, name, unnamed, linked == 0);
        if (linked == 0) {
            file = unnamed;
            return Success;
        }
        posix::ForgetMadeFile();
        ::close(unnamed);
        // Any other failure is the one that O_EXCL gives below.
        if (error == EEXIST)
            return ErrorFromErrno(error);
    }
#endif
    if (!posix::StartNaming())
        return ErrorAccessDenied;
    ErrorCode outcome = OpenAccepted(directory, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_EXCL, 0600, false, file);
    if (outcome == Success)
        posix::NoteMadeFile(directory, name, DescriptorOf(file));
    posix::EndNaming(directory, name, DescriptorOf(file), outcome == Success);
    return outcome;
}

int FlagsOfAccess(uint8_t access) { return access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR; }

void WaitForRoom(int descriptor)
{
    pollfd room { descriptor, POLLOUT, 0 };
    ::poll(&room, 1, -1);
}

} // namespace

File StandardFile(Handle standard) { return standard <= StandardError ? File { standard } : NoFile; }

ErrorCode OpenFile(const Directory& directory, std::string_view name, uint8_t access, File& file)
{
    return OpenAccepted(DescriptorOf(directory), std::string(name).c_str(), FlagsOfAccess(access), 0, false, file);
}

ErrorCode MakeFile(const Directory& directory, std::string_view name, bool exclusive, File& file)
{
    int at = DescriptorOf(directory);
    std::string named(name);
    if (exclusive)
        return MakeExclusive(at, named.c_str(), file);
    // Nothing is ever written through a link: the sort's work file must
    // never be written through a planted one.
    return OpenAccepted(at, named.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_TRUNC, 0666, false, file);
}

ErrorCode RemoveFile(const Directory& directory, std::string_view name)
{
    if (::unlinkat(DescriptorOf(directory), std::string(name).c_str(), 0) != 0)
        return ErrorFromErrno(errno);
    return Success;
}

Transfer Read(File file, void* bytes, size_t count)
{
    ssize_t got;
    do
        got = ::read(DescriptorOf(file), bytes, count);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return { ErrorFromErrno(errno), 0 };
    return { Success, static_cast<size_t>(got) };
}

Transfer Write(File file, const void* bytes, size_t count)
{
    ssize_t written = ::write(DescriptorOf(file), bytes, count);
    if (written >= 0)
        return { Success, static_cast<size_t>(written) };
    if (errno == EINTR)
        return { Success, 0 };
    // A descriptor left non-blocking by whoever shares it is waited for.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitForRoom(DescriptorOf(file));
        return { Success, 0 };
    }
    return { ErrorFromErrno(errno), 0 };
}

bool WriteAll(File file, const void* bytes, size_t count)
{
    // Async-signal-safe: the ending handler writes the gathered output
    // with it, and the ending's timer ends a wait that lasts too long.
    const char* from = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < count) {
        ssize_t written = ::write(DescriptorOf(file), from + done, count - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitForRoom(DescriptorOf(file));
            continue;
        }
        return false;
    }
    return true;
}

Position Seek(File file, int64_t offset, SeekOrigin origin)
{
    int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(DescriptorOf(file), offset, whence);
    if (position < 0)
        return { ErrorFromErrno(errno), 0 };
    return { Success, static_cast<uint64_t>(position) };
}

ErrorCode Close(File file) { return ::close(DescriptorOf(file)) == 0 ? Success : ErrorFromErrno(errno); }

ErrorCode StatusOfFile(File file, EntryStatus& status)
{
    struct stat found;
    if (file == NoFile || ::fstat(DescriptorOf(file), &found) != 0)
        return ErrorInvalidHandle;
    posix::FillStatus(found, status);
    return Success;
}

HandleKind KindOf(File file)
{
    struct stat status;
    if (file == NoFile || ::fstat(DescriptorOf(file), &status) != 0)
        return HandleKind::Invalid;
    if (::isatty(DescriptorOf(file)))
        return HandleKind::Console;
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        return HandleKind::Device;
    return HandleKind::DiskFile;
}

ErrorCode DuplicateStandard(Handle standard, File& file)
{
    int descriptor = ::fcntl(standard, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return ErrorFromErrno(errno);
    file = descriptor;
    return Success;
}

ErrorCode OpenNull(bool reading, File& file)
{
    return OpenAccepted(AT_FDCWD, "/dev/null", reading ? O_RDONLY : O_RDWR, 0, true, file);
}

// A POSIX host has no device names: the DOS view's table is the answer.
bool SystemDeviceName(std::string_view, bool&) { return false; }

} // namespace dos::host::os
