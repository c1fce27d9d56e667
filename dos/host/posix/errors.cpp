// errno as DOS error numbers, for files and for the diskette drives.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cerrno>

namespace dos::host::posix {

// Takes errno as saved right after the failed call, since a later call may change it.
ErrorCode ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return Success;
    case ENOENT:
        return ErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    // A plain MakeFile opens with O_NOFOLLOW, so a symbolic link at the name ends here.
    case ELOOP:
        return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    // Opening a directory for writing fails here; opened for reading, it is refused by
    // OpenAccepted with the same error.
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return ErrorAccessDenied;
    case EMFILE:
    case ENFILE:
        return ErrorTooManyOpenFiles;
    case EBADF:
        return ErrorInvalidHandle;
    case ENOMEM:
        return ErrorInsufficientMemory;
    case EEXIST:
        return ErrorFileExists;
    case ENOSPC:
    case EDQUOT:
        return ErrorDiskFull;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return ErrorDriveNotReady;
    default:
        return ErrorGeneralFailure;
    }
}

uint8_t DiskErrorFromErrno(int error)
{
    switch (error) {
    // A missing device or image counts as an empty drive, not as file not found.
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return os::disk_error::NotReady;
    // Even 0 lands here, so call this only after a failure.
    default:
        return os::disk_error::GeneralFailure;
    }
}

} // namespace dos::host::posix
