// Diskette drives and the volume of drive C: on Windows. A: and B: are the
// images that BATCHLEVEL_DRIVE_A and _B name, else the machine's own
// diskette drives, read as raw sectors through \\.\A: and \\.\B:.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

#include <cstdlib>
#include <winioctl.h>

namespace dos::host::os {

using win32::DiskErrorFromWin32;

namespace {

HANDLE HandleOf(File file) { return reinterpret_cast<HANDLE>(file); }

bool IsRawDrive(const std::string& path) { return path.size() >= 6 && path.compare(0, 4, "\\\\.\\") == 0; }

} // namespace

const char* DisketteDevice(char letter) { return letter == 'A' ? "\\\\.\\A:" : "\\\\.\\B:"; }

bool DiskettePresent(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsRawDrive(path)) {
        wchar_t root[] = { static_cast<wchar_t>(path[4]), L':', L'\\', L'\0' };
        return ::GetDriveTypeW(root) == DRIVE_REMOVABLE;
    }
    return ::GetFileAttributesW(win32::WideOfPathText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint8_t OpenDiskImage(const std::string& path, File& file)
{
    file = NoFile;
    if (path.empty())
        return disk_error::NotReady;
    HANDLE handle = ::CreateFileW(win32::WideOfPathText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return DiskErrorFromWin32(::GetLastError());
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return disk_error::GeneralFailure;
    }
    file = reinterpret_cast<File>(handle);
    return disk_error::None;
}

uint8_t ReadDiskBytes(File file, uint64_t offset, void* buffer, size_t count)
{
    // A raw drive reads whole sectors at sector boundaries only, so every
    // read goes through sectors; an image file reads them alike.
    constexpr uint64_t Sector = 512;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint8_t staging[Sector * 8];
    while (count > 0) {
        uint64_t start = offset / Sector * Sector;
        size_t skip = static_cast<size_t>(offset - start);
        size_t wanted = (skip + count + Sector - 1) / Sector * Sector;
        if (wanted > sizeof staging)
            wanted = sizeof staging;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(start);
        DWORD got = 0;
        if (!::SetFilePointerEx(HandleOf(file), at, nullptr, FILE_BEGIN)
            || !::ReadFile(HandleOf(file), staging, static_cast<DWORD>(wanted), &got, nullptr))
            return DiskErrorFromWin32(::GetLastError());
        if (got <= skip)
            return disk_error::SectorNotFound;
        size_t useful = got - skip < count ? got - skip : count;
        for (size_t index = 0; index < useful; ++index)
            bytes[index] = staging[skip + index];
        bytes += useful;
        offset += useful;
        count -= useful;
        if (got < wanted && count > 0)
            return disk_error::SectorNotFound;
    }
    return disk_error::None;
}

bool DiskImageSize(File file, uint64_t& size)
{
    // A drive tells its length through the disk control call; an image
    // file has a size.
    GET_LENGTH_INFORMATION information;
    DWORD returned;
    if (::DeviceIoControl(HandleOf(file), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &information, sizeof information,
            &returned, nullptr)) {
        size = static_cast<uint64_t>(information.Length.QuadPart);
        return true;
    }
    LARGE_INTEGER length;
    if (::GetFileSizeEx(HandleOf(file), &length)) {
        size = static_cast<uint64_t>(length.QuadPart);
        return true;
    }
    return false;
}

bool HostSpace(char letter, uint64_t& totalBytes, uint64_t& freeBytes)
{
    ULARGE_INTEGER available, total, free;
    wchar_t root[] = { static_cast<wchar_t>(letter), L':', L'\\', L'\0' };
    if (!::GetDiskFreeSpaceExW(letter == CurrentDrive() ? nullptr : root, &available, &total, &free))
        return false;
    totalBytes = total.QuadPart;
    freeBytes = available.QuadPart;
    return true;
}

} // namespace dos::host::os
