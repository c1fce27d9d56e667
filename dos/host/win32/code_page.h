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

// What Windows lets a conversion ask of a code page. UTF-8 (65001, which
// Windows' option "Use Unicode UTF-8 for worldwide language support" makes
// the OEM code page), UTF-7 and a few stateful code pages refuse every flag
// of WideCharToMultiByte and its default character; of MultiByteToWideChar's
// flags, UTF-8 takes only MB_ERR_INVALID_CHARS and the stateful ones none.
// Where the flags are refused, the round trip of each conversion (bytes back
// to the very same characters) is what tells an exact one.
struct ConversionRule {
    bool noBestFit; // WC_NO_BEST_FIT_CHARS
    bool askDefaulted; // a default character, and whether it was used
    bool refuseInvalid; // MB_ERR_INVALID_CHARS
};
ConversionRule ConversionRuleOf(unsigned codePage);

} // namespace dos::host::win32
