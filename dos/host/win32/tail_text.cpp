// The command tail on Windows, without Win32. cmd.exe hands a program the
// line as it was typed, redirections taken out: the program's name, then the
// rest, every blank kept. The name ends at the first blank or TAB, or, where
// the line starts with a quote, at the next quote. The DOS tail is the rest,
// in the OEM code page (CP_OEMCP). No argument list is rebuilt, so quotes,
// tabs and runs of blanks reach the tool as typed.
#include "dos/host/win32/tail_text.h"

#include <string>

namespace dos::host::win32 {
namespace {

// What a character that the code page lacks becomes: DEL, which no DOS name
// holds and no wildcard matches by itself, so that such a character names
// no file rather than another one.
constexpr char Unconvertible = '\x7F';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where the program's name ends: after its closing quote, or at the first
// blank or tab of an unquoted name.
size_t EndOfProgramName(std::u16string_view line)
{
    size_t end;
    if (!line.empty() && line[0] == u'"') {
        end = line.find(u'"', 1);
        return end == std::u16string_view::npos ? line.size() : end + 1;
    }
    end = line.find_first_of(u" \t");
    return end == std::u16string_view::npos ? line.size() : end;
}

} // namespace

int TailOfCommandLine(std::u16string_view line, const CodePage& codePage, char* text, int capacity)
{
    line = line.substr(0, line.find(u'\0'));
    int count = 0;
    std::string bytes;
    for (size_t at = EndOfProgramName(line); at < line.size() && count < capacity; ++at) {
        // A DOS command line ends at its CR.
        if (line[at] == u'\r')
            break;
        char byte = Unconvertible;
        if (IsHighSurrogate(line[at]) && at + 1 < line.size() && IsLowSurrogate(line[at + 1])) {
            // A pair of surrogates is one character, and one byte of the
            // tail; no OEM code page holds a character beyond the first
            // plane.
            ++at;
        } else if (codePage.Encode(line.substr(at, 1), bytes) && bytes.size() == 1) {
            byte = bytes[0];
        }
        text[count++] = byte;
    }
    return count;
}

} // namespace dos::host::win32
