// MATCHSUM: counts the files that match the pattern given as word 1, writes
// the count as a three-character line and ends with it as exit status.
#include "dos/services.h"
#include "frame/frame.h"
#include "frame/words.h"
#include "tools/matchsum/help.h"

using namespace frame;

namespace {

// Read-only, hidden, system and archive: every file, but no directory and no
// volume label.
constexpr uint16_t SearchMask
    = dos::attribute::ReadOnly | dos::attribute::Hidden | dos::attribute::System | dos::attribute::Archive;
constexpr int CountWidth = 3;

// The last three digits of the count's magnitude, leading zeros blanked; the
// units digit is always shown.
void EditCount(int16_t matchCount, char (&countText)[CountWidth])
{
    int32_t magnitude = matchCount < 0 ? -int32_t { matchCount } : matchCount;
    countText[0] = static_cast<char>('0' + magnitude / 100 % 10);
    countText[1] = static_cast<char>('0' + magnitude / 10 % 10);
    countText[2] = static_cast<char>('0' + magnitude % 10);
    if (countText[0] == '0') {
        countText[0] = Blank;
        if (countText[1] == '0')
            countText[1] = Blank;
    }
}

} // namespace

ReturnCode ToolProcedure()
{
    CommandTail tail;
    ParamWords words;
    ReadNameTail(tail);
    SplitParameter(tail, words);

    if (HelpRequested(words)) {
        for (const char* line : matchsum::help::Lines)
            DisplayLine(line, matchsum::help::Width);
        return 0;
    }

    // Word 1 goes to the search in a field of its own with a zero byte
    // behind it: a word that fills all 79 characters has no blank behind
    // it, and where it lies it would run on into word 2. A search leaves
    // the found attribute in the mask word, so the mask is set before every
    // call.
    char searchName[WordWidth + 1];
    for (int index = 0; index < WordWidth; ++index)
        searchName[index] = words.Word[0][index];
    searchName[WordWidth] = '\0';

    int16_t matchCount = 0;
    dos::SearchRecord record {};
    record.attributeWord = SearchMask;
    if (dos::FindFirst(searchName, record, dos::SearchFill::CountOnly) == dos::Success) {
        do {
            ++matchCount;
            record.attributeWord = SearchMask;
        } while (dos::FindNext(record, dos::SearchFill::CountOnly) == dos::Success);
    }

    char countText[CountWidth];
    EditCount(matchCount, countText);
    DisplayLine(countText, CountWidth);
    return matchCount;
}
