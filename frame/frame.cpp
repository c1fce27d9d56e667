#include "frame/frame.h"

#include "dos/services.h"

namespace frame {
namespace {

constexpr uint16_t CharacterDevice = 0x80;
constexpr uint16_t ConsoleOutputDevice = 0x02;
constexpr int LongestLine = 79;

enum class OutputKind : uint8_t { NotYetAsked, Console, Other };
OutputKind standardOutputKind = OutputKind::NotYetAsked;

uint16_t LengthOf(const char* text)
{
    uint16_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

bool StandardOutputIsConsole()
{
    if (standardOutputKind == OutputKind::NotYetAsked) {
        auto information = dos::GetDeviceInformation(dos::StandardOutput);
        bool console = information.error == dos::Success && (information.word & CharacterDevice) != 0
            && (information.word & ConsoleOutputDevice) != 0;
        standardOutputKind = console ? OutputKind::Console : OutputKind::Other;
    }
    return standardOutputKind == OutputKind::Console;
}

void FillTail(CommandTail& tail, dos::RawTail raw)
{
    for (char& position : tail.TailText)
        position = Blank;
    tail.TailLength[0] = 0;
    tail.TailLength[1] = raw.count;
    // The count and its CR may run past the record when the tail is longer
    // than the record holds; the excess is cut off.
    int copied = raw.count + 1;
    if (copied > TailWidth)
        copied = TailWidth;
    for (int index = 0; index < copied; ++index)
        tail.TailText[index] = raw.text[index];
}

} // namespace

void ReadCommandTail(CommandTail& tail) { FillTail(tail, dos::GetCommandTail()); }

void ReadNameTail(CommandTail& tail) { FillTail(tail, dos::GetNameTail()); }

void DisplayLine(const char* field, uint16_t width)
{
    static char line[LongestLine + 2];
    if (width > LongestLine)
        width = LongestLine;
    dos::CheckStandardInputStatus();
    for (uint16_t index = 0; index < width; ++index)
        line[index] = field[index];
    line[width] = '\r';
    line[width + 1] = '\n';
    if (StandardOutputIsConsole()) {
        // The console shows the field at the cursor; the CR LF that follow
        // move to the next line and scroll the screen when needed.
        dos::Write(dos::StandardOutput, line, width);
        dos::Write(dos::StandardOutput, line + width, 2);
    } else {
        dos::Write(dos::StandardOutput, line, static_cast<uint16_t>(width + 2));
    }
}

void EndRun(ReturnCode code)
{
    dos::CloseAllFiles();
    dos::TerminateWithReturnCode(static_cast<uint8_t>(code & 0xFF));
}

void FatalEnd(const char* diagnostic)
{
    dos::Write(dos::StandardError, diagnostic, LengthOf(diagnostic));
    dos::CloseAllFiles();
    dos::TerminateWithReturnCode(dos::FatalExitStatus);
}

} // namespace frame
