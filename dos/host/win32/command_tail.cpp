// The command tail on Windows: the rule of tail_text.cpp over the line that
// GetCommandLineW gives, in the OEM code page (CP_OEMCP).
#include "dos/host/os.h"
#include "dos/host/win32/code_page.h"
#include "dos/host/win32/tail_text.h"
#include "dos/host/win32/win32.h"

#include <string>
#include <string_view>

namespace dos::host::os {

namespace {

std::u16string CommandLine()
{
    std::wstring_view line(::GetCommandLineW());
    return std::u16string(line.begin(), line.end());
}

} // namespace

int ReadCommandTail(char* text, int capacity)
{
    return win32::TailOfCommandLine(CommandLine(), win32::OemCodePage(), text, capacity);
}

int ReadNameTail(char* text, int capacity)
{
    return win32::NameTailOfCommandLine(CommandLine(), win32::OemCodePage(), text, capacity);
}

} // namespace dos::host::os
