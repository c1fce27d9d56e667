// Splitting the command tail into the blank-separated words that the file
// tools take as their parameter.
#pragma once

#include "frame/frame.h"

namespace frame {

constexpr int WordCount = 5;
constexpr int WordWidth = 79;

// Five blank-filled words stored one behind the other, then a zero byte
// that the split never writes: a name handed over where word 1 lies ends
// there at the latest.
struct ParamWords {
    char Word[WordCount][WordWidth];
    char Terminator = '\0';
};

struct SplitOutcome {
    bool TailBlank;
    // Where the tail's CR stood: the tail length plus one, or 121 when no CR
    // lies within the record. It stays 1 when the whole record is blank.
    int16_t ReadPosition;
};

// Left-justifies the tail and collapses its runs of blanks in place, then
// cuts it into words.
SplitOutcome SplitParameter(CommandTail& tail, ParamWords& words);

// True when word 1 is all blanks or a lone "?".
bool HelpRequested(const ParamWords& words);

bool FieldIsBlank(const char* field, int width);

} // namespace frame
