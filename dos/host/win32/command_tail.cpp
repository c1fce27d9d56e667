// The command tail on Windows: the rule of tail_text.cpp over the line that
// GetCommandLineW gives, in the OEM code page (CP_OEMCP).
#include "dos/host/os.h"
#include "dos/host/win32/code_page.h"
#include "dos/host/win32/tail_text.h"
#include "dos/host/win32/win32.h"

#include <string>
#include <string_view>

namespace dos::host::os {

// cmd.exe's users write a name with blanks in double quotes.
bool NamesMayBeQuoted() { return true; }

int ReadCommandTail(char* text, int capacity)
{
    std::wstring_view line(::GetCommandLineW());
    std::u16string units(line.begin(), line.end());
    return win32::TailOfCommandLine(units, win32::OemCodePage(), text, capacity);
}

} // namespace dos::host::os
