// Names between the DOS view's bytes and the system's UTF-16. The DOS view
// sees the console's OEM code page, as a DOS program does; a character that
// the code page lacks is never replaced by a look-alike, since the name
// would then lead to another file or to none.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::win32 {
namespace {

std::wstring Convert(UINT codePage, DWORD flags, std::string_view bytes, bool& exact)
{
    exact = true;
    if (bytes.empty())
        return {};
    int length = ::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) {
        exact = false;
        return {};
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

std::string Utf8Of(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    int size = static_cast<int>(wide.size());
    int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

bool WideOf(std::string_view bytes, std::wstring& wide)
{
    bool exact;
    // Only a name that BytesOf could have made is an odd one: a name typed
    // with the mark in front of characters that the code page holds is a
    // name with a control character, which no Windows name has.
    if (!bytes.empty() && bytes[0] == os::OddNamePrefix) {
        wide = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.substr(1), exact);
        if (exact && BytesOf(wide) == bytes)
            return true;
    }
    wide = Convert(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes, exact);
    return exact;
}

std::string BytesOf(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    int size = static_cast<int>(wide.size());
    BOOL defaulted = FALSE;
    int length
        = ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &defaulted);
    if (length > 0 && !defaulted) {
        std::string bytes(static_cast<size_t>(length), '\0');
        ::WideCharToMultiByte(
            CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), length, nullptr, &defaulted);
        // A byte sequence that reads back as other characters is no exact
        // conversion either.
        bool exact;
        if (!defaulted && Convert(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes, exact) == wide && exact)
            return bytes;
    }
    return os::OddNamePrefix + Utf8Of(wide);
}

std::wstring LongPath(const std::wstring& directory, std::wstring_view name)
{
    std::wstring path;
    if (directory.rfind(L"\\\\", 0) == 0)
        path = L"\\\\?\\UNC\\" + directory.substr(2);
    else
        path = L"\\\\?\\" + directory;
    if (!name.empty()) {
        if (path.back() != L'\\')
            path += L'\\';
        path += name;
    }
    return path;
}

std::wstring WideOfPathText(std::string_view text)
{
    bool exact;
    return Convert(CP_UTF8, 0, text, exact);
}

std::string PathTextOf(std::wstring_view wide) { return Utf8Of(wide); }

int64_t SecondsOf(const FILETIME& stamp)
{
    // FILETIME counts 100 ns from 1601-01-01 UTC, 11644473600 s before 1970.
    uint64_t ticks = uint64_t { stamp.dwHighDateTime } << 32 | stamp.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000u) - 11644473600;
}

} // namespace dos::host::win32
