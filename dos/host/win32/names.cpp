// Names between the DOS view's bytes and the system's UTF-16. The DOS view
// sees the OEM code page (CP_OEMCP), as a DOS program does: the rule is
// name_text.cpp's, over the code page that Win32 converts here.
#include "dos/host/os.h"
#include "dos/host/win32/code_page.h"
#include "dos/host/win32/name_text.h"
#include "dos/host/win32/utf8.h"
#include "dos/host/win32/win32.h"

namespace dos::host::win32 {
namespace {

// The system's OEM code page, the one that DOS programs see: CP_OEMCP, not
// the console's output code page, which a user may change with CHCP.
// WC_NO_BEST_FIT_CHARS keeps Windows from
// handing out a look-alike's byte; the rules check the way back as well.
class SystemOemCodePage final : public CodePage {
public:
    SystemOemCodePage()
        : rule_(ConversionRuleOf(::GetOEMCP()))
    {
    }

    bool Decode(std::string_view bytes, std::u16string& wide) const override
    {
        wide.clear();
        if (bytes.empty())
            return true;
        DWORD flags = rule_.refuseInvalid ? MB_ERR_INVALID_CHARS : 0;
        int size = static_cast<int>(bytes.size());
        int length = ::MultiByteToWideChar(CP_OEMCP, flags, bytes.data(), size, nullptr, 0);
        if (length <= 0)
            return false;
        std::wstring units(static_cast<size_t>(length), L'\0');
        ::MultiByteToWideChar(CP_OEMCP, flags, bytes.data(), size, units.data(), length);
        wide.assign(units.begin(), units.end());
        return true;
    }

    bool Encode(std::u16string_view wide, std::string& bytes) const override
    {
        bytes.clear();
        if (wide.empty())
            return true;
        std::wstring units(wide.begin(), wide.end());
        int size = static_cast<int>(units.size());
        DWORD flags = rule_.noBestFit ? WC_NO_BEST_FIT_CHARS : 0;
        BOOL defaulted = FALSE;
        BOOL* asked = rule_.askDefaulted ? &defaulted : nullptr;
        int length = ::WideCharToMultiByte(CP_OEMCP, flags, units.data(), size, nullptr, 0, nullptr, asked);
        if (length <= 0 || defaulted)
            return false;
        bytes.resize(static_cast<size_t>(length));
        ::WideCharToMultiByte(CP_OEMCP, flags, units.data(), size, bytes.data(), length, nullptr, asked);
        // A code page that cannot be asked whether its default character
        // stood in is asked by the way back instead.
        std::u16string back;
        if (defaulted || (!rule_.askDefaulted && (!Decode(bytes, back) || back != wide))) {
            bytes.clear();
            return false;
        }
        return true;
    }

private:
    ConversionRule rule_;
};

// The text of a path from the environment, read as UTF-8. Bytes that are no
// UTF-8 become the replacement character rather than failing the whole
// path.
std::wstring Convert(UINT codePage, std::string_view bytes)
{
    if (bytes.empty())
        return {};
    int size = static_cast<int>(bytes.size());
    int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

} // namespace

const CodePage& OemCodePage()
{
    static const SystemOemCodePage oem;
    return oem;
}

bool WideOf(std::string_view bytes, std::wstring& wide)
{
    std::u16string units;
    bool known = WideOfName(bytes, OemCodePage(), units);
    wide.assign(units.begin(), units.end());
    return known;
}

std::string BytesOf(std::wstring_view wide)
{
    return BytesOfName(std::u16string(wide.begin(), wide.end()), OemCodePage());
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

std::wstring WideOfPathText(std::string_view text) { return Convert(CP_UTF8, text); }

std::string PathTextOf(std::wstring_view wide) { return Utf8Of(std::u16string(wide.begin(), wide.end())); }

int64_t SecondsOf(const FILETIME& stamp)
{
    // FILETIME counts 100 ns from 1601-01-01 UTC, 11644473600 s before 1970.
    uint64_t ticks = uint64_t { stamp.dwHighDateTime } << 32 | stamp.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000u) - 11644473600;
}

} // namespace dos::host::win32
