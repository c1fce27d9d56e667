// UTF-8 and UTF-16, as the Windows layer converts them: the odd form of a
// name and the text of paths from the environment.
#pragma once

#include <string>
#include <string_view>

namespace dos::host::win32 {

// The UTF-8 of UTF-16 text. A surrogate that is not half of a pair has no
// UTF-8 and becomes U+FFFD, as Windows' own conversion makes it.
std::string Utf8Of(std::u16string_view wide);

// The UTF-16 of UTF-8 bytes, into wide; false, wide empty, for bytes that
// are no UTF-8: a stray or missing continuation byte, a longer form than the
// shortest, a surrogate, or a code point above U+10FFFF.
bool Utf16Of(std::string_view bytes, std::u16string& wide);

} // namespace dos::host::win32
