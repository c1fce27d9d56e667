// The rule between the DOS view's bytes of a name and the system's UTF-16
// name, over a code page handed in: the Windows layer hands in the console's
// OEM code page, a fuzz target a table of its own.
#pragma once

#include "dos/host/win32/code_page.h"

#include <string>
#include <string_view>

namespace dos::host::win32 {

// A UTF-16 name as the DOS view's bytes: its bytes in the code page when
// they are an exact conversion, else the odd-name mark and its UTF-8.
std::string BytesOfName(std::u16string_view wide, const CodePage& codePage);

// The DOS view's bytes of a name as UTF-16, into wide: the UTF-8 after the
// odd-name mark when BytesOfName gives those very bytes for it, else the
// characters of the bytes in the code page. false, wide empty, when the
// bytes are neither.
bool WideOfName(std::string_view bytes, const CodePage& codePage, std::u16string& wide);

} // namespace dos::host::win32
