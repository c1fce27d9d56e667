#include "frame/words.h"

namespace frame {

bool FieldIsBlank(const char* field, int width)
{
    for (int index = 0; index < width; ++index)
        if (field[index] != Blank)
            return false;
    return true;
}

SplitOutcome SplitParameter(CommandTail& tail, ParamWords& words)
{
    // Positions run from 1 to 120, as the steps count them; the record is
    // indexed at position - 1, so that no pointer ever leaves it.
    auto text = [&tail](int position) -> char& { return tail.TailText[position - 1]; };
    int16_t readPosition = 1;
    int16_t nextPosition = 0;
    int16_t writePosition = 0;
    bool tailBlank = FieldIsBlank(tail.TailText, TailWidth);

    if (!tailBlank) {
        while (text(readPosition) == Blank)
            ++readPosition;

        nextPosition = readPosition;
        --readPosition;
        for (;;) {
            ++readPosition;
            ++nextPosition;
            if (readPosition > TailWidth)
                break;
            // A blank is dropped when another blank follows it, and at the
            // last position, which has nothing behind it.
            if (text(readPosition) == Blank && (nextPosition > TailWidth || text(nextPosition) == Blank))
                continue;
            ++writePosition;
            if (writePosition != readPosition) {
                text(writePosition) = text(readPosition);
                text(readPosition) = Blank;
            }
            if (text(writePosition) == CarriageReturn) {
                text(writePosition) = Blank;
                break;
            }
        }
    }

    for (auto& word : words.Word)
        for (char& character : word)
            character = Blank;

    int position = 1;
    for (auto& word : words.Word) {
        if (position > TailWidth)
            break;
        int length = 0;
        while (position + length <= TailWidth && text(position + length) != Blank)
            ++length;
        for (int index = 0; index < length && index < WordWidth; ++index)
            word[index] = text(position + index);
        position += length + 1;
    }

    return { tailBlank, readPosition };
}

bool HelpRequested(const ParamWords& words)
{
    const char* first = words.Word[0];
    if (FieldIsBlank(first, WordWidth))
        return true;
    return first[0] == '?' && FieldIsBlank(first + 1, WordWidth - 1);
}

} // namespace frame
