// Fuzzes both systems' command tails: the Windows layer's, from a command
// line over the test code page, and the POSIX layer's, rebuilt from
// arguments. The first byte chooses the system and the shape of the line,
// the second is the tail's capacity; the rest is the line's units
// (little-endian; a zero unit parts the program's name from the rest) or
// the arguments, parted by zero bytes.
#include "dos/host/posix/argument_tail.h"
#include "dos/host/win32/tail_text.h"
#include "dos/services.h"
#include "require.h"
#include "test_code_page.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace dos::host;

namespace {

const fuzz::TestCodePage codePage;

constexpr char Unconvertible = '\x7F';

// The tail of line with a buffer of exactly capacity bytes, and the line in
// a buffer of exactly its length, so that a write or read past either end
// stops the run.
std::string WindowsTail(std::u16string_view line, int capacity)
{
    std::unique_ptr<char16_t[]> units(new char16_t[line.size()]);
    line.copy(units.get(), line.size());
    std::unique_ptr<char[]> text(new char[capacity]);
    int count = win32::TailOfCommandLine({ units.get(), line.size() }, codePage, text.get(), capacity);
    Require(count >= 0 && count <= capacity);
    return std::string(text.get(), count);
}

// The tail as names are written in it: the typed tail without its quotes,
// each blank between an odd and an even quote a blank of the name.
std::string WindowsNameTail(std::u16string_view line, int capacity)
{
    std::unique_ptr<char16_t[]> units(new char16_t[line.size()]);
    line.copy(units.get(), line.size());
    std::unique_ptr<char[]> text(new char[capacity]);
    int count = win32::NameTailOfCommandLine({ units.get(), line.size() }, codePage, text.get(), capacity);
    Require(count >= 0 && count <= capacity);
    std::string expected;
    bool quoted = false;
    for (char byte : WindowsTail(line, capacity)) {
        if (byte == '"')
            quoted = !quoted;
        else
            expected += quoted && byte == ' ' ? dos::NameBlank : byte;
    }
    Require(std::string(text.get(), count) == expected);
    return expected;
}

// What the tail holds for the text after the program's name: one byte for
// each character up to the first CR, the code page's byte where it has a
// single one, else DEL.
std::string ExpectedTail(std::u16string_view rest, int capacity)
{
    std::string tail;
    for (size_t at = 0; at < rest.size() && tail.size() < static_cast<size_t>(capacity); ++at) {
        if (rest[at] == u'\r')
            break;
        bool pair = rest[at] >= 0xD800 && rest[at] <= 0xDBFF && at + 1 < rest.size() && rest[at + 1] >= 0xDC00
            && rest[at + 1] <= 0xDFFF;
        std::string bytes;
        if (pair)
            ++at;
        tail += !pair && codePage.Encode(rest.substr(at, 1), bytes) && bytes.size() == 1 ? bytes[0] : Unconvertible;
    }
    return tail;
}

std::u16string Replaced(std::u16string text, std::u16string_view units)
{
    for (char16_t& unit : text)
        if (units.find(unit) != std::u16string_view::npos)
            unit = u'_';
    return text;
}

void CheckWindows(uint8_t shape, int capacity, std::u16string_view units)
{
    // Any line at all: a smaller capacity only cuts the tail shorter, and
    // no CR gets into it.
    std::string whole = WindowsTail(units, static_cast<int>(units.size()));
    Require(whole.find('\r') == std::string::npos);
    Require(WindowsTail(units, capacity) == whole.substr(0, capacity));

    // A line made of a program's name and a rest: the tail is the rest's,
    // whatever the name.
    size_t cut = units.find(u'\0');
    std::u16string name(units.substr(0, cut));
    std::u16string rest(cut == std::u16string_view::npos ? u"" : units.substr(cut + 1));
    rest = Replaced(rest, std::u16string_view(u"\0", 1));
    std::u16string line;
    switch (shape % 3) {
    case 0:
        // Unquoted: the name ends at the first blank or tab.
        name = Replaced(name, std::u16string_view(u" \t\0\"", 4));
        if (!rest.empty() && rest[0] != u' ' && rest[0] != u'\t')
            rest.insert(0, 1, u' ');
        line = name + rest;
        break;
    case 1: {
        // Quoted in part, as "C:\dir with blanks"\P.EXE or C:\dir" "x\P.EXE:
        // every quote toggles, and the name ends at the first blank or tab
        // outside quotes, blanks inside them kept.
        name = Replaced(name, std::u16string_view(u"\"\0", 2));
        size_t half = name.size() / 2;
        std::u16string after = Replaced(name.substr(half), std::u16string_view(u" \t\0", 3));
        line = u"\"" + name.substr(0, half) + u"\"" + after;
        if (!rest.empty() && rest[0] != u' ' && rest[0] != u'\t')
            rest.insert(0, 1, u' ');
        line += rest;
        break;
    }
    default:
        // A quote that never closes takes the whole line.
        line = u"\"" + Replaced(name + rest, std::u16string_view(u"\"\0", 2));
        rest.clear();
        break;
    }
    Require(WindowsTail(line, capacity) == ExpectedTail(rest, capacity));
    WindowsNameTail(line, capacity);
    // The line ends at a zero unit.
    Require(WindowsTail(line + std::u16string(1, u'\0') + u" more", capacity) == ExpectedTail(rest, capacity));
}

std::string PosixTail(
    const std::vector<std::string>& arguments, int capacity, posix::ArgumentBlanks blanks = posix::ArgumentBlanks::Text)
{
    // Each argument and the list in buffers of exactly their length.
    std::vector<std::unique_ptr<char[]>> copies;
    std::unique_ptr<const char*[]> list(new const char*[arguments.size()]);
    for (size_t index = 0; index < arguments.size(); ++index) {
        copies.emplace_back(new char[arguments[index].size() + 1]);
        arguments[index].copy(copies.back().get(), arguments[index].size());
        copies.back()[arguments[index].size()] = '\0';
        list[index] = copies.back().get();
    }
    std::unique_ptr<char[]> text(new char[capacity]);
    int count = posix::TailOfArguments(static_cast<int>(arguments.size()), list.get(), text.get(), capacity, blanks);
    Require(count >= 0 && count <= capacity);
    return std::string(text.get(), count);
}

void CheckPosix(int capacity, std::string_view bytes)
{
    std::vector<std::string> arguments { "P" };
    std::string line;
    for (size_t start = 0; !bytes.empty() && start <= bytes.size();) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        arguments.emplace_back(bytes.substr(start, end - start));
        line += ' ';
        line += arguments.back();
        start = end + 1;
    }
    // The arguments as one line, a blank in front of each, cut at the
    // first CR and at the capacity.
    std::string tail = PosixTail(arguments, capacity);
    Require(tail == line.substr(0, line.find('\r')).substr(0, capacity));

    // For names the same bytes, but each blank inside an argument is a
    // blank of the name: only the blank in front of each argument parts two.
    std::string names;
    for (size_t index = 1; index < arguments.size(); ++index) {
        names += ' ';
        for (char byte : arguments[index])
            names += byte == ' ' ? dos::NameBlank : byte;
    }
    Require(PosixTail(arguments, capacity, posix::ArgumentBlanks::OfNames)
        == names.substr(0, line.find('\r')).substr(0, capacity));

    // The same line typed on Windows, where it is ASCII, gives the same
    // tail.
    bool ascii = true;
    std::u16string typed = u"P";
    for (char byte : line) {
        ascii = ascii && static_cast<uint8_t>(byte) < 0x80;
        typed += static_cast<char16_t>(static_cast<uint8_t>(byte));
    }
    if (ascii)
        Require(WindowsTail(typed, capacity) == tail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int capacity = data[1];
    if (data[0] & 1)
        CheckPosix(capacity, std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    else
        CheckWindows(static_cast<uint8_t>(data[0] >> 1), capacity, fuzz::UnitsOf(data + 2, size - 2));
    return 0;
}
