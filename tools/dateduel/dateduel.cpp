// DATEDUEL: compares the stamps of the two files named by words 1 and 2 and,
// for equal stamps, their sizes; the exit status tells the outcome or why no
// comparison was made.
#include "dos/services.h"
#include "frame/frame.h"
#include "frame/words.h"
#include "tools/dateduel/help.h"

using namespace frame;

namespace {

constexpr ReturnCode SameStampAndSize = 0;
constexpr ReturnCode FileOneLater = 1;
constexpr ReturnCode FileTwoLater = 2;
constexpr ReturnCode SameStampOtherSize = 6;
constexpr ReturnCode FileOneNotOpened = 7;
constexpr ReturnCode FileTwoNotOpened = 8;
constexpr ReturnCode SecondNameMissing = 9;

constexpr uint8_t ReadAccess = 0;

// Read-only, hidden, system and archive, so that the size search finds a
// hidden or system file as surely as Open does and gives each file its own
// size.
constexpr uint16_t SizeSearchMask
    = dos::attribute::ReadOnly | dos::attribute::Hidden | dos::attribute::System | dos::attribute::Archive;

struct FileFacts {
    dos::FileStamp stamp;
    uint32_t size;
};

// Opens the file named by word to read its stamp, then looks its size up
// with a search. Only the open decides; the outcomes of the other calls are
// not examined, so a failed one leaves what the record and facts held.
bool ExamineFile(const char* word, dos::SearchRecord& record, FileFacts& facts)
{
    // The name field ends with a zero byte, so that a word that fills all
    // 79 characters does not run on into the next word.
    char nameField[WordWidth + 1];
    for (int index = 0; index < WordWidth; ++index)
        nameField[index] = word[index];
    nameField[WordWidth] = '\0';

    dos::OpenResult opened = dos::OpenFile(nameField, ReadAccess);
    if (opened.error != dos::Success)
        return false;
    dos::GetFileDateTime(opened.handle, facts.stamp);
    dos::CloseFile(opened.handle);

    record.attributeWord = SizeSearchMask;
    dos::FindFirst(nameField, record);
    facts.size = record.size;
    return true;
}

// 1 when first is the later stamp, 2 when it is the earlier, 0 when equal:
// the first field that differs, from the year down to the second, decides.
ReturnCode CompareStamps(const dos::FileStamp& first, const dos::FileStamp& second)
{
    const uint16_t firstFields[] = { first.year, first.month, first.day, first.hour, first.minute, first.second };
    const uint16_t secondFields[]
        = { second.year, second.month, second.day, second.hour, second.minute, second.second };
    for (int index = 0; index < 6; ++index) {
        if (firstFields[index] > secondFields[index])
            return FileOneLater;
        if (firstFields[index] < secondFields[index])
            return FileTwoLater;
    }
    return SameStampAndSize;
}

} // namespace

ReturnCode ToolProcedure()
{
    CommandTail tail;
    ParamWords words;
    ReadNameTail(tail);
    SplitParameter(tail, words);

    if (HelpRequested(words)) {
        for (const char* line : dateduel::help::Lines)
            DisplayLine(line, dateduel::help::Width);
        DisplayLine(dateduel::help::LastBlankLine, dateduel::help::LastWidth);
        return 0;
    }
    if (FieldIsBlank(words.Word[1], WordWidth))
        return SecondNameMissing;

    // One search record serves both files. Stamps and sizes start at zero,
    // and a call that fails leaves what was there.
    dos::SearchRecord record {};
    FileFacts fileOne {};
    FileFacts fileTwo {};
    if (!ExamineFile(words.Word[0], record, fileOne))
        return FileOneNotOpened;
    if (!ExamineFile(words.Word[1], record, fileTwo))
        return FileTwoNotOpened;

    ReturnCode compareStatus = CompareStamps(fileOne.stamp, fileTwo.stamp);
    if (compareStatus == SameStampAndSize && fileOne.size != fileTwo.size)
        compareStatus = SameStampOtherSize;
    return compareStatus;
}
