// Devices that may not take what they are sent, on Windows: the printer,
// PRN or the device or file the caller names, opened for overlapped writes
// so that a device that does not take the bytes in time can be given up on.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

ErrorCode OpenPrinter(const std::string& named, File& file)
{
    std::wstring path = named.empty() ? L"PRN" : win32::WideOfPathText(named);
    // Appending, and never creating: the device or file must be there.
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return win32::ErrorFromWin32(::GetLastError());
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES
        && (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        return ErrorAccessDenied;
    }
    file = reinterpret_cast<File>(handle);
    return Success;
}

Transfer WriteWaiting(File file, const void* bytes, size_t count, uint32_t& waitLeft)
{
    HANDLE handle = reinterpret_cast<HANDLE>(file);
    auto* next = static_cast<const char*>(bytes);
    size_t written = 0;
    HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    while (written < count) {
        OVERLAPPED overlapped {};
        // All ones: at the end of the file, for a file that is appended to.
        overlapped.Offset = 0xFFFFFFFF;
        overlapped.OffsetHigh = 0xFFFFFFFF;
        overlapped.hEvent = done;
        DWORD moved = 0;
        if (!::WriteFile(handle, next + written, static_cast<DWORD>(count - written), nullptr, &overlapped)) {
            DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING) {
                ::CloseHandle(done);
                return { win32::ErrorFromWin32(error), written };
            }
            DWORD start = ::GetTickCount();
            if (::WaitForSingleObject(done, waitLeft) != WAIT_OBJECT_0) {
                ::CancelIo(handle);
                ::GetOverlappedResult(handle, &overlapped, &moved, TRUE);
                waitLeft = 0;
                ::CloseHandle(done);
                return { ErrorGeneralFailure, written + moved };
            }
            DWORD spent = ::GetTickCount() - start;
            waitLeft = spent < waitLeft ? waitLeft - spent : 0;
        }
        if (!::GetOverlappedResult(handle, &overlapped, &moved, TRUE)) {
            DWORD error = ::GetLastError();
            ::CloseHandle(done);
            return { win32::ErrorFromWin32(error), written };
        }
        if (moved == 0) {
            ::CloseHandle(done);
            return { ErrorGeneralFailure, written };
        }
        written += moved;
    }
    ::CloseHandle(done);
    return { Success, written };
}

} // namespace dos::host::os
