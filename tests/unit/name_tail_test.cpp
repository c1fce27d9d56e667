// The command tail as each system's users write names in it, beside the
// tail that SPANIT and GAPTALLY count: on Windows by cmd.exe's quote rule
// over the typed line, on a POSIX host one name for each argument.
#include "dos/host/posix/argument_tail.h"
#include "dos/host/win32/tail_text.h"
#include "dos/services.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace dos::host;

// ASCII alone, which is all that the quote rule looks at.
class AsciiCodePage final : public win32::CodePage {
public:
    bool Decode(std::string_view bytes, std::u16string& wide) const override
    {
        wide.assign(bytes.begin(), bytes.end());
        return true;
    }
    bool Encode(std::u16string_view wide, std::string& bytes) const override
    {
        bytes.clear();
        for (char16_t unit : wide) {
            if (unit >= 0x80)
                return false;
            bytes += static_cast<char>(unit);
        }
        return true;
    }
};

// The expected tails write a name's own blank as '_'.
std::string Shown(std::string text)
{
    for (char& byte : text)
        if (byte == dos::NameBlank)
            byte = '_';
    return text;
}

std::string WindowsTail(const std::string& line, bool names, int capacity = 126)
{
    const AsciiCodePage codePage;
    std::u16string units(line.begin(), line.end());
    std::string text(static_cast<size_t>(capacity), '\0');
    int count = names ? win32::NameTailOfCommandLine(units, codePage, text.data(), capacity)
                      : win32::TailOfCommandLine(units, codePage, text.data(), capacity);
    return Shown(text.substr(0, static_cast<size_t>(count)));
}

TEST(NameTail, WindowsReadsNamesAsCmdDoes)
{
    const struct {
        const char* line;
        const char* names;
    } cases[] = {
        { "MATCHSUM My\" \"File.txt", " My_File.txt" },
        { "MATCHSUM C:\\W\\\"Sub Dir\"\\IN.TXT", " C:\\W\\Sub_Dir\\IN.TXT" },
        { "DATEDUEL D:\\\"Quoted Name.txt\" F1.TXT", " D:\\Quoted_Name.txt F1.TXT" },
        { "DATEDUEL \"report  one.txt\" B.TXT", " report__one.txt B.TXT" },
        { "MATCHSUM \"My Documents\"\\*.DOC", " My_Documents\\*.DOC" },
        { "MATCHSUM A\"B C\"D", " AB_CD" },
        { "DATEDUEL \"A.TXT B.TXT", " A.TXT_B.TXT" },
        { "MATCHSUM \"\"", " " },
        { "DATEDUEL \"\" B.TXT", "  B.TXT" },
        { "MATCHSUM \"A\tB\"", " A\tB" },
        { "MATCHSUM A  B", " A  B" },
        // The program's name by the same rule, then the parameters afresh.
        { "\"C:\\dir with blanks\"\\MATCHSUM.EXE \"x y\"", " x_y" },
        { "C:\\dir\" \"x\\MATCHSUM.EXE \"x y\"", " x_y" },
        { "\"C:\\never closed\\MATCHSUM.EXE x y", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(WindowsTail(c.line, true), c.names);
        // The tail that SPANIT and GAPTALLY count is the line as typed.
        std::string line(c.line);
        std::string typed = WindowsTail(line, false);
        EXPECT_EQ(typed.find('_'), std::string::npos);
        EXPECT_TRUE(line.size() >= typed.size() && line.compare(line.size() - typed.size(), typed.size(), typed) == 0);
    }
    // The tail is cut as typed, then the quotes go: an unclosed quote runs to
    // the cut.
    EXPECT_EQ(WindowsTail("MATCHSUM \"A B\"C D", true, 6), " A_B");
    EXPECT_EQ(WindowsTail("MATCHSUM \"A B C D", true, 7), " A_B_C");
}

std::string PosixTail(std::vector<const char*> arguments, posix::ArgumentBlanks blanks)
{
    arguments.insert(arguments.begin(), "matchsum");
    char text[126];
    int count = posix::TailOfArguments(static_cast<int>(arguments.size()), arguments.data(), text, 126, blanks);
    return Shown(std::string(text, static_cast<size_t>(count)));
}

TEST(NameTail, PosixTakesEachArgumentAsOneName)
{
    const struct {
        std::vector<const char*> arguments;
        const char* text; // as SPANIT and GAPTALLY count it
        const char* names;
    } cases[] = {
        { { "My Documents/*.doc" }, " My Documents/*.doc", " My_Documents/*.doc" },
        { { "Long file name.bak", "b.txt" }, " Long file name.bak b.txt", " Long_file_name.bak b.txt" },
        { { "a b" }, " a b", " a_b" },
        { { "", "AB" }, "  AB", "  AB" },
        { { "\"A B\"" }, " \"A B\"", " \"A_B\"" },
        { { "A B\rC D" }, " A B", " A_B" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PosixTail(c.arguments, posix::ArgumentBlanks::Text), c.text);
        EXPECT_EQ(PosixTail(c.arguments, posix::ArgumentBlanks::OfNames), c.names);
    }
}

} // namespace
