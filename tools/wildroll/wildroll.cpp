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

// The work file's name as a search record holds it, zero byte included, and
// as the file services take it.
constexpr char WorkFileText[] = "WILDROLL.$$$";
constexpr NameField WorkFileName = BlankFilled(WorkFileText);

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
    static_assert(sizeof WorkFileText <= sizeof record.name);
    for (unsigned index = 0; index < sizeof WorkFileText; ++index)
        if (record.name[index] != WorkFileText[index])
            return false;
    return true;
}

// The found name up to its zero byte, at most eight characters of it, dot
// and extension included, filled with blanks.
NameKey KeyOfFoundName(const dos::SearchRecord& record)
{
    NameKey key;
    int index = 0;
    for (; index < KeyWidth && record.name[index] != '\0'; ++index)
        key.Text[index] = record.name[index];
    for (; index < KeyWidth; ++index)
        key.Text[index] = Blank;
    return key;
}

// Puts the name part of the key into its slot, which is blank: the key's
// characters up to its dot or its first blank. From a dot on, the slot stays
// blank up to the key's first blank; what follows that blank is copied as
// it is.
void PutNamePart(const NameKey& key, char* slot)
{
    int index = 0;
    for (; index < KeyWidth && key.Text[index] != '.' && key.Text[index] != Blank; ++index)
        slot[index] = key.Text[index];
    while (index < KeyWidth && key.Text[index] != Blank)
        ++index;
    for (; index < KeyWidth; ++index)
        slot[index] = key.Text[index];
}

void ClearSlots(char (&listLine)[ListLineWidth])
{
    for (char& character : listLine)
        character = Blank;
}

} // namespace

ReturnCode ToolProcedure()
{
    CommandTail tail;
    ParamWords words;
    ReadNameTail(tail);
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
    // The names go straight into their slots of the line.
    char listLine[ListLineWidth];
    ClearSlots(listLine);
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
        PutNamePart(key, listLine + LeadingBlanks + slotIndex * SlotWidth);
        ++listCount;
        if (++slotIndex == SlotCount) {
            DisplayLine(listLine, ListLineWidth);
            ClearSlots(listLine);
            slotIndex = 0;
        }
    }
    if (slotIndex > 0)
        DisplayLine(listLine, ListLineWidth);
    sort.End();

    // Whatever the sort did, no file of the work file's name is left in
    // the current directory; normally there is none and the call fails.
    dos::DeleteFile(WorkFileName.Text);
    return listCount;
}
