// INKREADY: sends the printer its reset command and ends with exit status 0
// when the device took it, 1 when opening the device or sending the line
// failed. It takes no parameter and never reads its command tail.
#include "frame/frame.h"
#include "tools/inkready/print_file.h"

using namespace frame;
using namespace inkready;

namespace {

constexpr int CommandWidth = 10;
constexpr int RecordWidth = 79;
constexpr char ResetCommand[2] = { 0x1B, 0x40 }; // ESC @

constinit PrintFile printFile;

// Moves source into the blank-filled field target, as a move between text
// fields of different widths does.
void MoveField(char* target, int targetWidth, const char* source, int sourceWidth)
{
    for (int index = 0; index < targetWidth; ++index)
        target[index] = index < sourceWidth ? source[index] : Blank;
}

} // namespace

ReturnCode ToolProcedure()
{
    ReturnCode printResult = 0;
    dos::InstallCriticalErrorHandler();

    FileStatus printFileStatus = printFile.OpenForOutput();
    if (!printFileStatus.Succeeded()) {
        printFileStatus = printFile.Close();
        return 1;
    }

    char commandText[CommandWidth];
    char printRecord[RecordWidth];
    MoveField(commandText, CommandWidth, ResetCommand, sizeof ResetCommand);
    MoveField(printRecord, RecordWidth, commandText, CommandWidth);

    printFileStatus = printFile.WriteLine(printRecord, RecordWidth);
    if (!printFileStatus.Succeeded())
        printResult = 1;

    // The close's status is kept but does not change the result.
    printFileStatus = printFile.Close();
    return printResult;
}
