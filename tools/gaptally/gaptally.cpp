// GAPTALLY: the exit status is the number of blanks in front of the last
// character of the parameter, less the blank that separates the program
// name from the parameter.
#include "frame/frame.h"

using namespace frame;

ReturnCode ToolProcedure()
{
    CommandTail tail;
    ReadCommandTail(tail);

    int16_t scanPosition = TailWidth + 1;
    int16_t blankCount = 0;

    auto isBlank = [&](int16_t position) { return tail.At(position) == Blank; };
    bool allBlank = true;
    for (int16_t position = 1; position <= TailWidth; ++position)
        allBlank = allBlank && isBlank(position);

    if (!allBlank) {
        do
            --scanPosition;
        while (scanPosition >= 1 && (isBlank(scanPosition) || tail.At(scanPosition) == CarriageReturn));
        // scanPosition now stands on the last character that is neither a
        // blank nor the CR, or below 1 when there is none.
        while (--scanPosition >= 1)
            if (isBlank(scanPosition))
                ++blankCount;
    }

    if (blankCount > 0)
        --blankCount;
    return blankCount;
}
