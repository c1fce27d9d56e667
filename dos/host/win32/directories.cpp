// Directories on Windows: a directory is its full UTF-16 path, used in the
// "\\?\" form that no length limits;
// a listing is one FindFirstFileExW pass that brings each entry's short
// name, attributes, size and last-write time with it.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

#include <utility>

namespace dos::host::os {
using namespace win32;

namespace {

constexpr uint8_t DosKeptAttributes = attribute::Hidden | attribute::System | attribute::Archive;

void FillFromAttributes(DWORD attributes, uint64_t size, const FILETIME& written, EntryStatus& status)
{
    status.type = attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryType::Directory : EntryType::File;
    status.writable = !(attributes & FILE_ATTRIBUTE_READONLY);
    status.attributes = static_cast<uint8_t>(attributes & DosKeptAttributes);
    status.size = status.type == EntryType::Directory ? 0 : size;
    status.modified = SecondsOf(written);
}

// The status through an open handle, which follows a link to its target
// and also tells the entry's identity.
ErrorCode StatusOfHandle(HANDLE handle, EntryStatus& status)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handle, &information))
        return ErrorFromWin32(::GetLastError());
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        status = {};
        status.type = EntryType::Other;
        return Success;
    }
    FillFromAttributes(information.dwFileAttributes,
        uint64_t { information.nFileSizeHigh } << 32 | information.nFileSizeLow, information.ftLastWriteTime, status);
    status.identity[0] = information.dwVolumeSerialNumber;
    status.identity[1] = uint64_t { information.nFileIndexHigh } << 32 | information.nFileIndexLow;
    return Success;
}

ErrorCode StatusOfPath(const std::wstring& path, EntryStatus& status)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return ErrorFromStatusByName(::GetLastError());
    }
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        FillFromAttributes(data.dwFileAttributes, uint64_t { data.nFileSizeHigh } << 32 | data.nFileSizeLow,
            data.ftLastWriteTime, status);
        return Success;
    }
    // A link is followed; one that leads nowhere is no entry.
    HANDLE handle
        = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ErrorFileNotFound;
    ErrorCode outcome = StatusOfHandle(handle, status);
    ::CloseHandle(handle);
    return outcome;
}

std::wstring CurrentPath()
{
    DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring path(length, L'\0');
    length = ::GetCurrentDirectoryW(length, path.data());
    path.resize(length);
    return path;
}

// The root of the volume that holds the current directory: "X:\" or the
// share "\\server\share\".
std::wstring RootOf(const std::wstring& path)
{
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(0, 2) + L"\\";
    if (path.rfind(L"\\\\", 0) == 0) {
        size_t server = path.find(L'\\', 2);
        size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        return (share == std::wstring::npos ? path : path.substr(0, share)) + L"\\";
    }
    return path;
}

std::wstring WithoutSlash(std::wstring path)
{
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

struct ListingState {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data;
    bool pending = false; // data holds an entry not yet handed out
    std::string name;
    std::string shortName;
};

} // namespace

// The directory's full path, without a separator at its end but for a
// root.
struct Directory::State {
    std::wstring path;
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
    delete state_;
    state_ = state;
}

namespace {

void SetPath(Directory& directory, std::wstring path) { directory.Adopt(new Directory::State { std::move(path) }); }

} // namespace

char CurrentDrive()
{
    std::wstring path = CurrentPath();
    wchar_t letter = path.size() >= 2 && path[1] == L':' ? path[0] : L'C';
    return static_cast<char>(letter >= L'a' && letter <= L'z' ? letter - L'a' + L'A' : letter);
}

bool HasDrive(char letter)
{
    if (letter < 'A' || letter > 'Z')
        return false;
    // The current directory's drive is there even where it is a share with
    // no letter of its own. The type of a drive's root is asked, not the
    // system's list of drives: that list is made once, and a drive mapped
    // since would be missing from it under wine. A drive without a medium
    // has a type all the same, and is then not ready.
    wchar_t root[] = { static_cast<wchar_t>(letter), L':', L'\\', L'\0' };
    return letter == CurrentDrive() || ::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

namespace {

// A drive whose volume cannot be read is not ready: no medium in a card
// reader or CD drive, or a network drive that is gone. The system is asked
// once, and with the process's error mode no dialog comes of it.
ErrorCode OpenReadable(std::wstring path, Directory& directory)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(LongPath(path, L"").c_str(), GetFileExInfoStandard, &data)) {
        return ErrorFromUnreadableDirectory(::GetLastError());
    }
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ErrorPathNotFound;
    SetPath(directory, std::move(path));
    return Success;
}

} // namespace

ErrorCode OpenRoot(char letter, Directory& root)
{
    if (letter == CurrentDrive())
        return OpenReadable(RootOf(CurrentPath()), root);
    return OpenReadable({ static_cast<wchar_t>(letter), L':', L'\\' }, root);
}

ErrorCode OpenCurrent(char letter, Directory& current)
{
    if (letter == CurrentDrive())
        return OpenReadable(WithoutSlash(CurrentPath()), current);
    // What cmd.exe keeps as the drive's current directory (its "=X:"
    // variable) is what the system makes of the bare "X:".
    wchar_t drive[] = { static_cast<wchar_t>(letter), L':', L'\0' };
    DWORD length = ::GetFullPathNameW(drive, 0, nullptr, nullptr);
    std::wstring path(length, L'\0');
    length = ::GetFullPathNameW(drive, length, path.data(), nullptr);
    if (length == 0 || length >= path.size())
        return OpenReadable({ static_cast<wchar_t>(letter), L':', L'\\' }, current);
    path.resize(length);
    return OpenReadable(WithoutSlash(path), current);
}

// NTFS and FAT find a name in any case; a folder made case-sensitive for
// Linux programs is rare enough to be left out.
bool NamesIgnoreCase() { return true; }

bool IsRoot(const Directory& directory)
{
    const std::wstring& path = PathOf(directory);
    return WithoutSlash(path) == WithoutSlash(RootOf(path));
}

ErrorCode OpenSubdirectory(const Directory& parent, std::string_view name, Directory& child)
{
    const std::wstring& path = PathOf(parent);
    if (name == ".") {
        SetPath(child, path);
        return Success;
    }
    if (name == "..") {
        if (IsRoot(parent))
            return ErrorPathNotFound;
        std::wstring up = path.substr(0, path.rfind(L'\\'));
        if (up.size() <= RootOf(path).size())
            up = RootOf(path);
        SetPath(child, WithoutSlash(up));
        return Success;
    }
    std::wstring wide;
    if (!WideOf(name, wide))
        return ErrorPathNotFound;
    EntryStatus status;
    if (StatusOfPath(LongPath(path, wide), status) != Success || status.type != EntryType::Directory)
        return ErrorPathNotFound;
    SetPath(child, path.back() == L'\\' ? path + wide : path + L"\\" + wide);
    return Success;
}

ErrorCode StatusOf(const Directory& directory, std::string_view name, EntryStatus& status)
{
    // A path of the form that no length limits is taken as it stands: "."
    // and ".." in it are names, not this directory and its parent.
    if (name == "." || name == "..") {
        Directory named;
        if (OpenSubdirectory(directory, name, named) != Success)
            return ErrorFileNotFound;
        return StatusOfDirectory(named, status);
    }
    std::wstring wide;
    if (name.empty() || !WideOf(name, wide))
        return ErrorFileNotFound;
    return StatusOfPath(LongPath(PathOf(directory), wide), status);
}

ErrorCode StatusOfDirectory(const Directory& directory, EntryStatus& status)
{
    HANDLE handle = ::CreateFileW(LongPath(PathOf(directory), L"").c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ErrorPathNotFound;
    ErrorCode outcome = StatusOfHandle(handle, status);
    ::CloseHandle(handle);
    status.size = 0; // the system tells nothing of a directory's own size
    return outcome;
}

// A handle that may read the attributes alone keeps the entry's file
// record, and so its file index, from being given out again; it shares
// everything, so that the entry may still be written, renamed or deleted.
ErrorCode HoldEntry(const Directory& directory, std::string_view name, File& held)
{
    std::wstring wide;
    if (name.empty() || !WideOf(name, wide))
        return ErrorFileNotFound;
    HANDLE handle = ::CreateFileW(LongPath(PathOf(directory), wide).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ErrorFromWin32(::GetLastError());
    held = reinterpret_cast<File>(handle);
    return Success;
}

Listing::~Listing() { End(); }

ErrorCode Listing::Start(const Directory& directory)
{
    End();
    auto* state = new ListingState;
    std::wstring pattern = LongPath(PathOf(directory), L"*");
    state->find = ::FindFirstFileExW(
        pattern.c_str(), FindExInfoStandard, &state->data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (state->find == INVALID_HANDLE_VALUE) {
        ErrorCode outcome = ErrorFromListing(::GetLastError());
        delete state;
        if (outcome == Success) {
            // An empty listing: not even "." (a volume's root).
            state = new ListingState;
            state_ = state;
        }
        return outcome;
    }
    state->pending = true;
    state_ = state;
    return Success;
}

bool Listing::Next(ListedEntry& entry)
{
    auto* state = static_cast<ListingState*>(state_);
    if (!state)
        return false;
    for (;;) {
        if (!state->pending) {
            if (state->find == INVALID_HANDLE_VALUE || !::FindNextFileW(state->find, &state->data))
                return false;
        }
        state->pending = false;
        const wchar_t* name = state->data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
            continue;
        state->name = BytesOf(name);
        state->shortName = BytesOf(state->data.cAlternateFileName);
        entry.name = state->name;
        entry.shortName = state->shortName;
        DWORD attributes = state->data.dwFileAttributes;
        FillFromAttributes(attributes, uint64_t { state->data.nFileSizeHigh } << 32 | state->data.nFileSizeLow,
            state->data.ftLastWriteTime, entry.status);
        // The find data of a link describe the link, not what it leads to.
        entry.hasStatus = !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (!entry.hasStatus)
            entry.status.type = EntryType::Other;
        return true;
    }
}

void Listing::End()
{
    auto* state = static_cast<ListingState*>(state_);
    if (state) {
        if (state->find != INVALID_HANDLE_VALUE)
            ::FindClose(state->find);
        delete state;
    }
    state_ = nullptr;
}

} // namespace dos::host::os

namespace dos::host::win32 {

const std::wstring& PathOf(const os::Directory& directory)
{
    static const std::wstring none;
    return directory.IsOpen() ? directory.Get()->path : none;
}

} // namespace dos::host::win32
