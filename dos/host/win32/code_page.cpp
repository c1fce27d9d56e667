// What each code page lets a conversion ask, as the documentation of
// WideCharToMultiByte and MultiByteToWideChar lists it.
#include "dos/host/win32/code_page.h"

namespace dos::host::win32 {

ConversionRule ConversionRuleOf(unsigned codePage)
{
    switch (codePage) {
    case 65001: // UTF-8
    case 54936: // GB 18030
        return { false, false, true };
    case 42: // symbols
    case 50220: // ISO-2022 Japanese
    case 50221:
    case 50222:
    case 50225: // ISO-2022 Korean
    case 50227: // ISO-2022 Simplified Chinese
    case 50229: // ISO-2022 Traditional Chinese
    case 52936: // HZ-GB2312
    case 65000: // UTF-7
        return { false, false, false };
    default:
        // ISCII, 57002 to 57011, refuses the flags of both.
        if (codePage >= 57002 && codePage <= 57011)
            return { false, false, false };
        return { true, true, true };
    }
}

} // namespace dos::host::win32
