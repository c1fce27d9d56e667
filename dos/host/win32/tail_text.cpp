// The command tail on Windows, without Win32. cmd.exe hands a program the
// line as it was typed, redirections taken out: the program's name, then the
// rest, every blank kept. The name ends at the first blank or TAB outside
// quotes, every quote toggling, as the C runtime reads a program's own name:
// "C:\dir with blanks"\P.EXE and C:\dir" "with" "blanks\P.EXE are both
// one name. The DOS tail is the rest, in the OEM code page (CP_OEMCP). No
// argument list is rebuilt, so quotes, tabs and runs of blanks reach the
// tool as typed; the tools that take names read the names in that tail by
// the same rule as the program's own name.
#include "dos/host/win32/tail_text.h"

#include "dos/services.h"

#include <string>

namespace dos::host::win32 {
namespace {

// What a character that the code page lacks becomes: DEL, which no DOS name
// holds and no wildcard matches by itself, so that such a character names
// no file rather than another one.
constexpr char Unconvertible = '\x7F';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The rule by which cmd.exe reads a name, and the C runtime a program's own
// name: a quote anywhere in a word opens or closes a quoted stretch, whose
// blanks belong to the word, and is itself no part of it. One rule for the
// program's name and for the names of its parameters, so that a name that
// cmd.exe's DIR finds is one name to the programs too.
class QuotedStretch {
public:
    // True for a quote, which opens or closes the stretch.
    bool Toggles(char16_t unit)
    {
        if (unit != u'"')
            return false;
        inside = !inside;
        return true;
    }
    bool Inside() const { return inside; }

private:
    bool inside = false;
};

// Where the program's name ends: at the first blank or tab outside quotes.
// A quote that never closes takes the rest of the line into the name.
size_t EndOfProgramName(std::u16string_view line)
{
    QuotedStretch stretch;
    size_t at = 0;
    for (; at < line.size(); ++at)
        if (!stretch.Toggles(line[at]) && !stretch.Inside() && (line[at] == u' ' || line[at] == u'\t'))
            break;
    return at;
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

int NameTailOfCommandLine(std::u16string_view line, const CodePage& codePage, char* text, int capacity)
{
    int count = TailOfCommandLine(line, codePage, text, capacity);
    QuotedStretch stretch;
    int kept = 0;
    for (int at = 0; at < count; ++at) {
        char byte = text[at];
        if (stretch.Toggles(static_cast<unsigned char>(byte)))
            continue;
        text[kept++] = byte == ' ' && stretch.Inside() ? NameBlank : byte;
    }
    return kept;
}

} // namespace dos::host::win32
