// The name rule of the Windows layer, without Win32. A character that the
// code page lacks is never replaced by a look-alike, since the name would
// then lead to another file or to none; such a name keeps all its
// characters in the odd form instead.
#include "dos/host/win32/name_text.h"

#include "dos/host/os.h"
#include "dos/host/win32/utf8.h"

namespace dos::host::win32 {
namespace {

// The bytes of wide when they are an exact conversion: every character
// converts, and the bytes convert back to the very same characters. A code
// page may hand out a look-alike's bytes without calling them a default, and
// such bytes would name another file or none.
bool ExactBytesOf(const CodePage& codePage, std::u16string_view wide, std::string& bytes)
{
    std::u16string back;
    return codePage.Encode(wide, bytes) && codePage.Decode(bytes, back) && back == wide;
}

} // namespace

std::string BytesOfName(std::u16string_view wide, const CodePage& codePage)
{
    std::string bytes;
    if (ExactBytesOf(codePage, wide, bytes))
        return bytes;
    return os::OddNamePrefix + Utf8Of(wide);
}

bool WideOfName(std::string_view bytes, const CodePage& codePage, std::u16string& wide)
{
    // Only a name that BytesOfName could have made is an odd one: a name
    // typed with the mark in front of characters that the code page holds is
    // a name with a control character, which no Windows name has.
    if (!bytes.empty() && bytes[0] == os::OddNamePrefix && Utf16Of(bytes.substr(1), wide)
        && BytesOfName(wide, codePage) == bytes)
        return true;
    if (codePage.Decode(bytes, wide))
        return true;
    wide.clear();
    return false;
}

} // namespace dos::host::win32
