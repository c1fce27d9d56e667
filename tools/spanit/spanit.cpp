// SPANIT: the exit status is the length of the parameter, from position 2 of
// the tail to its last character that is neither a blank nor the CR.
#include "frame/frame.h"

using namespace frame;

ReturnCode ToolProcedure()
{
    CommandTail tail;
    ReadCommandTail(tail);

    int16_t scanPosition = TailWidth + 1;
    bool allBlank = true;
    for (char character : tail.TailText)
        allBlank = allBlank && character == Blank;

    if (allBlank) {
        scanPosition = 0;
    } else {
        for (;;) {
            --scanPosition;
            if (scanPosition < 1)
                break;
            if (tail.At(scanPosition) == CarriageReturn)
                tail.TailText[scanPosition - 1] = Blank;
            if (tail.At(scanPosition) != Blank)
                break;
        }
    }

    // Position 1 normally holds the blank that separates the program name
    // from the parameter; it is never counted.
    if (scanPosition > 0)
        --scanPosition;
    return scanPosition;
}
