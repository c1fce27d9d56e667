// The command tail of a Windows command line, over a code page handed in:
// the Windows layer hands in GetCommandLineW's line and the OEM code page
// (CP_OEMCP), a fuzz target lines and a table of its own.
#pragma once

#include "dos/host/win32/code_page.h"

#include <string_view>

namespace dos::host::win32 {

// The DOS tail of line, into text: what follows the program's name, from
// the blank that ends the name on (or from the closing quote of a quoted
// name), one byte for each character, up to the first CR and at most
// capacity bytes. The line ends at its end or at its first zero unit.
// Returns the count.
int TailOfCommandLine(std::u16string_view line, const CodePage& codePage, char* text, int capacity);

// The same tail as cmd.exe's users write names in it: cut at capacity as
// typed, then each quote gone and each blank inside a quoted stretch
// NameBlank; a quote that never closes runs to the end of the tail. Returns
// the count.
int NameTailOfCommandLine(std::u16string_view line, const CodePage& codePage, char* text, int capacity);

} // namespace dos::host::win32
