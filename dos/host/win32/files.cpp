// Files and handles on Windows: opening, making and deleting entries by
// name in a directory, and the transfers on an open handle. Every handle is
// opened with all three sharing modes, so that the programs never lock
// another program out of a file, and the work file can be removed while it
// is open.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

#include <cstring>

namespace dos::host::os {
using namespace win32;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(File file) { return reinterpret_cast<HANDLE>(file); }
File FileOf(HANDLE handle) { return reinterpret_cast<File>(handle); }

std::wstring PathOf(const Directory& directory, std::string_view name, bool& valid)
{
    std::wstring wide;
    valid = !name.empty() && WideOf(name, wide);
    return LongPath(win32::PathOf(directory), wide);
}

// A pipe in PIPE_NOWAIT mode answers a write with 0 bytes while it is full,
// and Windows has nothing to wait on until it has room: the writer gives the
// reader a moment and asks again. A millisecond asks often enough for a
// reader that takes a page at a time, and seldom enough to cost nothing.
void WaitForRoom() { ::Sleep(1); }

// Keeps the handle only when it is a regular file on a disk.
ErrorCode AcceptRegularFile(HANDLE handle, File& file)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        return ErrorAccessDenied;
    }
    file = FileOf(handle);
    return Success;
}

// The security of an exclusive file: a DACL that grants the process's user
// reading, writing and deleting and nobody else anything, protected, so that
// none of the folder's inheritable entries comes in. Descriptor and list are
// laid out here as winnt.h defines them, which needs no call of the system
// beyond the one that asks for the user. The descriptor points into the
// structure, which therefore stays where it was made.
struct OwnerOnly {
    SECURITY_ATTRIBUTES attributes;
    SECURITY_DESCRIPTOR descriptor;
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } token;
    union {
        ACL acl;
        BYTE bytes[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    } list;
};

// What the owner may do with the file.
constexpr DWORD OwnerRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;

// false leaves the file to its folder's permissions, which is what it
// would get on a system that keeps none of its own.
bool MakeOwnerOnly(OwnerOnly& security)
{
    HANDLE token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size;
    bool known = ::GetTokenInformation(token, TokenUser, &security.token, sizeof security.token, &size);
    ::CloseHandle(token);
    if (!known)
        return false;
    // A SID is 8 bytes and then 4 for each of its sub-authorities.
    const auto* user = static_cast<const BYTE*>(security.token.user.User.Sid);
    DWORD sidBytes = 8 + 4 * DWORD { user[1] };
    if (user[0] != SID_REVISION || sidBytes > SECURITY_MAX_SID_SIZE)
        return false;
    // The one entry, its SID in place of its SidStart.
    DWORD entryBytes = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sidBytes;
    auto* entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(security.list.bytes + sizeof(ACL));
    security.list.acl = { ACL_REVISION, 0, static_cast<WORD>(sizeof(ACL) + entryBytes), 1, 0 };
    entry->Header = { ACCESS_ALLOWED_ACE_TYPE, 0, static_cast<WORD>(entryBytes) };
    entry->Mask = OwnerRights;
    std::memcpy(&entry->SidStart, user, sidBytes);
    security.descriptor = {};
    security.descriptor.Revision = SECURITY_DESCRIPTOR_REVISION;
    security.descriptor.Control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
    security.descriptor.Dacl = &security.list.acl;
    security.attributes = { sizeof security.attributes, &security.descriptor, FALSE };
    return true;
}

} // namespace

File StandardFile(Handle standard)
{
    DWORD which = standard == StandardInput ? STD_INPUT_HANDLE
        : standard == StandardOutput        ? STD_OUTPUT_HANDLE
                                            : STD_ERROR_HANDLE;
    HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? NoFile : FileOf(handle);
}

ErrorCode OpenFile(const Directory& directory, std::string_view name, uint8_t access, File& file)
{
    bool valid;
    std::wstring path = PathOf(directory, name, valid);
    if (!valid)
        return ErrorFileNotFound;
    DWORD rights = access == 0 ? GENERIC_READ : access == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle
        = ::CreateFileW(path.c_str(), rights, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ErrorFromWin32(::GetLastError());
    return AcceptRegularFile(handle, file);
}

ErrorCode MakeFile(const Directory& directory, std::string_view name, bool exclusive, File& file)
{
    bool valid;
    std::wstring path = PathOf(directory, name, valid);
    if (!valid)
        return ErrorPathNotFound;
    // DELETE access lets an ending remove exactly this file through its
    // handle, whatever has happened to its name since.
    DWORD rights = GENERIC_READ | GENERIC_WRITE | (exclusive ? DELETE : 0);
    OwnerOnly security;
    SECURITY_ATTRIBUTES* attributes = exclusive && MakeOwnerOnly(security) ? &security.attributes : nullptr;
    if (exclusive && !win32::StartMaking())
        return ErrorAccessDenied;
    HANDLE handle = ::CreateFileW(path.c_str(), rights, ShareAll, attributes, exclusive ? CREATE_NEW : CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (exclusive)
        win32::EndMaking(handle);
    if (handle == INVALID_HANDLE_VALUE)
        return ErrorFromWin32(::GetLastError());
    return AcceptRegularFile(handle, file);
}

ErrorCode RemoveFile(const Directory& directory, std::string_view name)
{
    bool valid;
    std::wstring path = PathOf(directory, name, valid);
    if (!valid)
        return ErrorFileNotFound;
    if (!::DeleteFileW(path.c_str()))
        return ErrorFromWin32(::GetLastError());
    return Success;
}

Transfer Read(File file, void* bytes, size_t count)
{
    DWORD got = 0;
    if (!::ReadFile(HandleOf(file), bytes, static_cast<DWORD>(count), &got, nullptr)) {
        return { ErrorFromRead(::GetLastError()), 0 };
    }
    return { Success, got };
}

Transfer Write(File file, const void* bytes, size_t count)
{
    // A pipe in its usual mode blocks until its reader takes the bytes; one
    // in PIPE_NOWAIT mode takes what fits, or nothing while it is full. A
    // reader that has gone fails the write (ERROR_NO_DATA,
    // ERROR_BROKEN_PIPE).
    DWORD written = 0;
    if (!::WriteFile(HandleOf(file), bytes, static_cast<DWORD>(count), &written, nullptr))
        return { ErrorFromWin32(::GetLastError()), 0 };
    if (written == 0 && count > 0)
        WaitForRoom();
    return { Success, written };
}

bool WriteAll(File file, const void* bytes, size_t count)
{
    auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        Transfer written = Write(file, next, count);
        if (written.error != Success)
            return false;
        next += written.count;
        count -= written.count;
    }
    return true;
}

Position Seek(File file, int64_t offset, SeekOrigin origin)
{
    DWORD method = origin == SeekOrigin::Start ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(HandleOf(file), distance, &position, method))
        return { ErrorFromWin32(::GetLastError()), 0 };
    return { Success, static_cast<uint64_t>(position.QuadPart) };
}

ErrorCode Close(File file)
{
    if (!::CloseHandle(HandleOf(file)))
        return ErrorFromWin32(::GetLastError());
    return Success;
}

ErrorCode StatusOfFile(File file, EntryStatus& status)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(HandleOf(file), &information))
        return ErrorInvalidHandle;
    status.type = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EntryType::Directory : EntryType::File;
    status.writable = !(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    status.size = uint64_t { information.nFileSizeHigh } << 32 | information.nFileSizeLow;
    status.modified = SecondsOf(information.ftLastWriteTime);
    status.identity[0] = information.dwVolumeSerialNumber;
    status.identity[1] = uint64_t { information.nFileIndexHigh } << 32 | information.nFileIndexLow;
    return Success;
}

HandleKind KindOf(File file)
{
    if (file == NoFile)
        return HandleKind::Invalid;
    HANDLE handle = HandleOf(file);
    DWORD mode;
    switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        return ::GetConsoleMode(handle, &mode) ? HandleKind::Console : HandleKind::Device;
    case FILE_TYPE_PIPE:
        return HandleKind::Device;
    case FILE_TYPE_DISK:
        return HandleKind::DiskFile;
    default:
        return ::GetLastError() == NO_ERROR ? HandleKind::Device : HandleKind::Invalid;
    }
}

ErrorCode DuplicateStandard(Handle standard, File& file)
{
    HANDLE process = ::GetCurrentProcess();
    HANDLE copy;
    File original = StandardFile(standard);
    if (original == NoFile)
        return ErrorInvalidHandle;
    if (!::DuplicateHandle(process, HandleOf(original), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return ErrorFromWin32(::GetLastError());
    file = FileOf(copy);
    return Success;
}

bool SystemDeviceName(std::string_view component, bool& device)
{
    // Windows takes a name for a device where its full path is the device
    // itself ("\\.\COM1"), by the rule of the Windows version it runs on.
    std::wstring wide;
    device = false;
    if (!WideOf(component, wide))
        return true;
    wchar_t full[MAX_PATH];
    DWORD length = ::GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
    device = length >= 4 && length < MAX_PATH && full[0] == L'\\' && full[1] == L'\\' && full[2] == L'.'
        && full[3] == L'\\';
    return true;
}

ErrorCode OpenNull(bool reading, File& file)
{
    HANDLE handle = ::CreateFileW(L"NUL", reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ErrorFromWin32(::GetLastError());
    file = FileOf(handle);
    return Success;
}

} // namespace dos::host::os
