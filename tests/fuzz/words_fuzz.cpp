// Fuzzes the command tail's rebuild from the host's arguments and the word
// splitting: the input is either a raw tail record or arguments separated by
// zero bytes, as the first byte chooses.
#include "dos/host/posix/posix.h"
#include "frame/words.h"
#include "require.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace frame;

namespace {

void CheckSplit(CommandTail& tail)
{
    CommandTail before = tail;
    ParamWords words;
    std::memset(words.Word, 'x', sizeof words.Word);
    SplitOutcome outcome = SplitParameter(tail, words);
    Require(words.Terminator == '\0');
    Require(outcome.ReadPosition >= 1 && outcome.ReadPosition <= TailWidth + 1);
    Require(outcome.TailBlank == FieldIsBlank(before.TailText, TailWidth));
    if (outcome.TailBlank) {
        Require(std::memcmp(&before, &tail, sizeof tail) == 0);
        for (const auto& word : words.Word)
            Require(FieldIsBlank(word, WordWidth));
        return;
    }

    // The text is now its words, one blank between neighbours, none in
    // front, no CR, and blanks behind the last word.
    const char* text = tail.TailText;
    Require(text[0] != Blank || FieldIsBlank(text, TailWidth));
    Require(std::memchr(text, CarriageReturn, TailWidth) == nullptr);
    int end = 0;
    while (end < TailWidth && !(text[end] == Blank && (end + 1 == TailWidth || text[end + 1] == Blank)))
        ++end;
    Require(FieldIsBlank(text + end, TailWidth - end));

    // Word n is the n-th of them, cut to its first 79 characters.
    int position = 0;
    for (const auto& word : words.Word) {
        int length = 0;
        while (position + length < end && text[position + length] != Blank)
            ++length;
        int kept = length < WordWidth ? length : WordWidth;
        Require(std::memcmp(word, text + position, kept) == 0);
        Require(FieldIsBlank(word + kept, WordWidth - kept));
        position += length + (position + length < end ? 1 : 0);
    }
    HelpRequested(words);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        // As the intake leaves it: the text, then after a CR blanks only.
        CommandTail tail;
        std::memset(&tail, Blank, sizeof tail);
        std::memcpy(&tail, data + 1, size - 1 < sizeof tail ? size - 1 : sizeof tail);
        if (char* carriageReturn = static_cast<char*>(std::memchr(tail.TailText, CarriageReturn, TailWidth)))
            std::memset(carriageReturn + 1, Blank, tail.TailText + TailWidth - carriageReturn - 1);
        CheckSplit(tail);
        return 0;
    }
    std::vector<std::string> arguments { "PROGRAM" };
    std::string current;
    for (size_t index = 1; index < size && arguments.size() < 200; ++index) {
        if (data[index] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[index]);
        }
    }
    arguments.push_back(current);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    dos::host::posix::SetArguments(static_cast<int>(arguments.size()), argv.data());

    CommandTail tail;
    ReadCommandTail(tail);
    Require(tail.Length() <= 126);
    Require(tail.Length() + 1 > TailWidth || tail.TailText[tail.Length()] == CarriageReturn);
    CheckSplit(tail);
    return 0;
}
