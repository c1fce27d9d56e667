// A code page as the Windows layer's portable rules see it: its two
// conversions between bytes and UTF-16. The layer gives the system's OEM
// code page through Win32 (OemCodePage); the fuzz targets give a table of
// their own, so that the rules run without Windows.
#pragma once

#include <string>
#include <string_view>

namespace dos::host::win32 {

class CodePage {
public:
    // The characters of bytes, into wide; false when some byte sequence
    // stands for no character of the code page.
    virtual bool Decode(std::string_view bytes, std::u16string& wide) const = 0;
    // The bytes of wide, into bytes; false when some character has no bytes
    // of its own and would become the code page's default character. No
    // look-alike stands in for a character (Windows is asked for no best
    // fit), though its bytes may still read back as another character.
    virtual bool Encode(std::u16string_view wide, std::string& bytes) const = 0;

protected:
    ~CodePage() = default;
};

// The OEM code page (CP_OEMCP), through Win32; names.cpp gives it.
const CodePage& OemCodePage();

} // namespace dos::host::win32
