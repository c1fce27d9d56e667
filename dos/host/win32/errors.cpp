// Win32 errors as DOS error numbers and disk error bytes, in one place for
// the whole layer: the general rule, and the few calls whose failures DOS
// tells apart otherwise.
#include "dos/host/win32/win32.h"

namespace dos::host::win32 {

namespace disk_error = os::disk_error;

ErrorCode ErrorFromWin32(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return Success;
    case ERROR_FILE_NOT_FOUND:
        return ErrorFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ErrorPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
        return ErrorTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_DELETE_PENDING:
        return ErrorAccessDenied;
    case ERROR_INVALID_HANDLE:
        return ErrorInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ErrorInsufficientMemory;
    case ERROR_INVALID_DRIVE:
        return ErrorInvalidDrive;
    case ERROR_WRITE_PROTECT:
        return ErrorWriteProtected;
    case ERROR_NOT_READY:
        return ErrorDriveNotReady;
    case ERROR_SHARING_VIOLATION:
        return ErrorSharingViolation;
    case ERROR_LOCK_VIOLATION:
        return ErrorLockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ErrorDiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return ErrorFileExists;
    default:
        return ErrorGeneralFailure;
    }
}

uint8_t DiskErrorFromWin32(DWORD error)
{
    switch (error) {
    case ERROR_NOT_READY:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MEDIA_IN_DRIVE:
        return disk_error::NotReady;
    // A directory named as the image (ERROR_ACCESS_DENIED) is no volume at
    // all: a general failure.
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_HANDLE_EOF:
    case ERROR_INVALID_PARAMETER:
        return disk_error::SectorNotFound;
    default:
        return disk_error::GeneralFailure;
    }
}

ErrorCode ErrorFromStatusByName(DWORD error)
{
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_NOT_READY)
        return ErrorFromWin32(error);
    return ErrorFileNotFound; // a name the directory does not hold, or cannot hold
}

ErrorCode ErrorFromUnreadableDirectory(DWORD error)
{
    switch (error) {
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NO_MEDIA_IN_DRIVE:
        return ErrorDriveNotReady;
    default:
        return ErrorPathNotFound;
    }
}

ErrorCode ErrorFromListing(DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
        return Success;
    return error == ERROR_ACCESS_DENIED ? ErrorAccessDenied : ErrorPathNotFound;
}

ErrorCode ErrorFromRead(DWORD error)
{
    // The far end of a pipe that has closed is the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return Success;
    return ErrorFromWin32(error);
}

} // namespace dos::host::win32
