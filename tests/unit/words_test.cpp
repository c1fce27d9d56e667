// The word split of the file tools' parameter, fed with command tails built
// as the intake leaves them: the characters, the CR, blanks behind.
#include "dos/services.h"
#include "frame/words.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using frame::CommandTail;
using frame::ParamWords;

// A tail of 120 characters or more keeps only its first 120 and no CR, as
// the intake cuts it.
CommandTail MakeTail(const std::string& typed)
{
    CommandTail tail;
    tail.TailLength[0] = 0;
    tail.TailLength[1] = static_cast<uint8_t>(typed.size());
    std::string text = typed + '\r';
    for (int index = 0; index < frame::TailWidth; ++index)
        tail.TailText[index] = index < static_cast<int>(text.size()) ? text[index] : ' ';
    return tail;
}

std::string WordText(const ParamWords& words, int index)
{
    std::string word(words.Word[index], frame::WordWidth);
    return word.substr(0, word.find_last_not_of(' ') + 1);
}

struct SplitCase {
    const char* title;
    std::string typed;
    std::vector<std::string> words; // the words expected; the rest must be blank
    bool tailBlank;
    bool helpRequested;
    int16_t readPosition;
};

const std::string Long100 = std::string(60, 'L') + std::string(40, 'M');

const SplitCase Cases[] = {
    { "empty tail", "", {}, false, true, 1 },
    { "lone question mark", " ?", { "?" }, false, true, 3 },
    { "question mark then a name", " ? FILE.TXT", { "?", "FILE.TXT" }, false, true, 12 },
    { "three blanks", "   ", {}, false, true, 4 },
    { "120 blanks", std::string(120, ' '), {}, true, true, 1 },
    { "blanks around two words", "   *.BAK    OTHER.TXT  ", { "*.BAK", "OTHER.TXT" }, false, false, 24 },
    { "no leading blank", "/X", { "/X" }, false, false, 3 },
    { "seven words", " A B C D E F G", { "A", "B", "C", "D", "E" }, false, false, 15 },
    { "100-character word", " " + Long100 + " SECOND", { Long100.substr(0, 79), "SECOND" }, false, false, 109 },
    { "tab inside a word", " A\tB C", { "A\tB", "C" }, false, false, 7 },
    { "two question marks", " ??", { "??" }, false, false, 4 },
    { "question mark and a letter", " ?X", { "?X" }, false, false, 4 },
    { "119 characters, CR at 120", " " + std::string(60, 'A') + " " + std::string(57, 'B'),
        { std::string(60, 'A'), std::string(57, 'B') }, false, false, 120 },
    { "120 characters, no CR: the word ends at 120", " " + std::string(50, 'W') + " " + std::string(75, 'Z'),
        { std::string(50, 'W'), std::string(68, 'Z') }, false, false, 121 },
    { "120 characters ending in blanks, no CR", " A" + std::string(118, ' '), { "A" }, false, false, 121 },
    { "bytes above 7Fh and control characters", " \x81\xE9\x01 \x7F", { "\x81\xE9\x01", "\x7F" }, false, false, 7 },
};

TEST(SplitParameter, CutsTheTailIntoWords)
{
    for (const SplitCase& c : Cases) {
        SCOPED_TRACE(c.title);
        CommandTail tail = MakeTail(c.typed);
        ParamWords words;
        frame::SplitOutcome outcome = frame::SplitParameter(tail, words);

        for (int index = 0; index < frame::WordCount; ++index) {
            std::string expected = index < static_cast<int>(c.words.size()) ? c.words[index] : "";
            EXPECT_EQ(WordText(words, index), expected) << "word " << index + 1;
        }
        EXPECT_EQ(outcome.TailBlank, c.tailBlank);
        EXPECT_EQ(outcome.ReadPosition, c.readPosition);
        EXPECT_EQ(frame::HelpRequested(words), c.helpRequested);
        EXPECT_EQ(words.Terminator, '\0');
    }
}

// A blank that the name tail kept as a name's own is a byte of its word, not
// a separator.
TEST(SplitParameter, KeepsTheBlanksOfANameInItsWord)
{
    const std::string N(1, dos::NameBlank);
    CommandTail tail = MakeTail(" report" + N + N + "one.txt  B.TXT");
    ParamWords words;
    frame::SplitParameter(tail, words);
    EXPECT_EQ(WordText(words, 0), "report" + N + N + "one.txt");
    EXPECT_EQ(WordText(words, 1), "B.TXT");
}

// The compression works in the record itself: the words move to the front,
// one blank apart, and the CR is gone.
TEST(SplitParameter, CompressesTheTailInPlace)
{
    CommandTail tail = MakeTail("   ONE    TWO  THREE ");
    ParamWords words;
    frame::SplitParameter(tail, words);
    std::string expected = "ONE TWO THREE" + std::string(frame::TailWidth - 13, ' ');
    EXPECT_EQ(std::string(tail.TailText, frame::TailWidth), expected);
}

} // namespace
