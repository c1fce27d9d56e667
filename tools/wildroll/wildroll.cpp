// WILDROLL: lists the name parts of the files that match the pattern given
// as word 1, in ascending order, eight to a line, and ends with the number
// of names listed as exit status.
#include "dos/services.h"
#include "frame/frame.h"
#include "frame/words.h"
#include "tools/wildroll/help.h"
#include "tools/wildroll/key_sort.h"

using namespace frame;
using wildroll::KeySort;
using wildroll::KeyWidth;
using wildroll::NameKey;
using wildroll::SortOutcome;

namespace {

// Normal, read-only and archive files; never hidden or system files,
// directories or the volume label.
constexpr uint16_t SearchMask = dos::attribute::Archive;

constexpr int NameAreaWidth = 13;
constexpr int SlotWidth = 9;
constexpr int SlotCount = 8;
constexpr int SlotTableWidth = SlotWidth * SlotCount;
constexpr int LeadingBlanks = 4;
constexpr int TrailingBlanks = 3;
constexpr int ListLineWidth = LeadingBlanks + SlotTableWidth + TrailingBlanks;
static_assert(ListLineWidth == 79);

// A name as the file services take it: a blank-filled field of 79
// characters and a zero byte behind it.
struct NameField {
    char Text[WordWidth];
    char Terminator;
};

// Copies text into the first characters of field and fills the rest of its
// width with blanks.
constexpr void FillField(const char* text, char* field, int width)
{
    int index = 0;
    for (; text[index] != '\0'; ++index)
        field[index] = text[index];
    for (; index < width; ++index)
        field[index] = Blank;
}

constexpr NameField BlankFilled(const char* name)
{
    NameField field {};
    FillField(name, field.Text, WordWidth);
    field.Terminator = '\0';
    return field;
}

constexpr NameField WorkFileName = BlankFilled("WILDROLL.$$$");

const char* DiagnosticOf(SortOutcome outcome)
{
    switch (outcome) {
    case SortOutcome::NoMemory:
        return "WILDROLL: not enough memory to sort the names\r\n";
    case SortOutcome::WorkFileNotCreated:
        return "WILDROLL: cannot create the sort work file WILDROLL.$$$\r\n";
    case SortOutcome::WorkFileNotWritten:
        return "WILDROLL: cannot write the sort work file WILDROLL.$$$\r\n";
    default:
        return "WILDROLL: cannot read the sort work file WILDROLL.$$$\r\n";
    }
}

// When the sort cannot go on, the run stops at once: the work file goes
// first, then the frame's fatal ending. Memory and the writing of the work
// file can only fail before the first line; the one failure left for the
// output is a read of the work file, since the final merge runs while the
// lines are written.
void GoOnOrStop(KeySort& sort, SortOutcome outcome)
{
    if (outcome == SortOutcome::Done)
        return;
    sort.End();
    FatalEnd(DiagnosticOf(outcome));
}

bool IsWorkFile(const dos::SearchRecord& record)
{
    for (unsigned index = 0; index < sizeof record.name; ++index) {
        char expected = WorkFileName.Text[index] == Blank ? '\0' : WorkFileName.Text[index];
        if (record.name[index] != expected)
            return false;
        if (expected == '\0')
            return true;
    }
    return false;
}

// The found name up to its zero byte, at most eight characters of it, dot
// and extension included, filled with blanks.
NameKey KeyOfFoundName(const dos::SearchRecord& record)
{
    NameKey key;
    bool ended = false;
    for (int index = 0; index < KeyWidth; ++index) {
        ended = ended || record.name[index] == '\0';
        key.Text[index] = ended ? Blank : record.name[index];
    }
    return key;
}

// Blanks the dot and everything behind it up to the first blank, leaving
// the name part in the first eight characters of the name area.
void CutAtDot(const NameKey& key, char (&nameArea)[NameAreaWidth])
{
    for (int index = 0; index < NameAreaWidth; ++index)
        nameArea[index] = index < KeyWidth ? key.Text[index] : Blank;
    bool dotSeen = false;
    int16_t charIndex = 0;
    for (;;) {
        ++charIndex;
        if (charIndex > NameAreaWidth)
            break;
        char& character = nameArea[charIndex - 1];
        if (character == '.')
            dotSeen = true;
        if (character == Blank)
            break;
        if (dotSeen)
            character = Blank;
    }
}

void ClearSlots(char (&slotTable)[SlotTableWidth])
{
    for (char& character : slotTable)
        character = Blank;
}

void WriteLine(char (&slotTable)[SlotTableWidth], int16_t& slotIndex)
{
    char listLine[ListLineWidth];
    for (int index = 0; index < ListLineWidth; ++index)
        listLine[index] = Blank;
    for (int index = 0; index < SlotTableWidth; ++index)
        listLine[LeadingBlanks + index] = slotTable[index];
    DisplayLine(listLine, ListLineWidth);
    ClearSlots(slotTable);
    slotIndex = 0;
}

} // namespace

ReturnCode ToolProcedure()
{
    CommandTail tail;
    ParamWords words;
    ReadCommandTail(tail);
    if (SplitParameter(tail, words).TailBlank)
        return 0;

    // No name is displayed with the help text, so the exit status is 0.
    if (HelpRequested(words)) {
        for (const char* line : wildroll::help::Lines) {
            char field[wildroll::help::Width];
            FillField(line, field, wildroll::help::Width);
            DisplayLine(field, wildroll::help::Width);
        }
        return 0;
    }

    int16_t listCount = 0;
    int16_t slotIndex = 0;
    char slotTable[SlotTableWidth];
    ClearSlots(slotTable);
    NameField patternField;
    for (int index = 0; index < WordWidth; ++index)
        patternField.Text[index] = words.Word[0][index];
    patternField.Terminator = '\0';

    auto area = dos::GetWorkArea();
    KeySort sort(area.start, area.size, WorkFileName.Text);

    // Once the sort has made its work file in the middle of a search of the
    // current directory, the search may come upon that file; it was not
    // there when the run began, so it is not listed. The pattern may spell
    // the current directory in many ways, so the services compare the
    // directories themselves. (A file of that name left from before is
    // replaced by the work file; it is listed when the search met it before
    // the sort needed the work file.)
    bool searchesHere = dos::SearchesCurrentDirectory(patternField.Text);
    // The mask word is set once: with this mask a found attribute selects
    // the same entries should a search take it as the next mask.
    dos::SearchRecord record {};
    record.attributeWord = SearchMask;
    if (dos::FindFirst(patternField.Text, record, dos::SearchFill::NamesOnly) == dos::Success) {
        do {
            if (searchesHere && sort.UsedWorkFile() && IsWorkFile(record))
                continue;
            GoOnOrStop(sort, sort.Release(KeyOfFoundName(record)));
        } while (dos::FindNext(record, dos::SearchFill::NamesOnly) == dos::Success);
    }
    GoOnOrStop(sort, sort.Order());

    for (;;) {
        NameKey key;
        bool more = false;
        GoOnOrStop(sort, sort.Return(key, more));
        if (!more)
            break;
        char nameArea[NameAreaWidth];
        CutAtDot(key, nameArea);
        ++listCount;
        ++slotIndex;
        for (int index = 0; index < KeyWidth; ++index)
            slotTable[(slotIndex - 1) * SlotWidth + index] = nameArea[index];
        if (slotIndex == SlotCount)
            WriteLine(slotTable, slotIndex);
    }
    if (slotIndex > 0)
        WriteLine(slotTable, slotIndex);
    sort.End();

    // Whatever the sort did, no file of the work file's name is left in
    // the current directory; normally there is none and the call fails.
    dos::DeleteFile(WorkFileName.Text);
    return listCount;
}
