// The command tail on a POSIX host, rebuilt from the program's arguments:
// a shell has taken the line apart and the quotes away already.
#include "dos/host/os.h"
#include "dos/host/posix/argument_tail.h"
#include "dos/host/posix/posix.h"

namespace dos::host {
namespace {

int recordedCount = 0;
char** recordedArguments = nullptr;

} // namespace

void posix::SetArguments(int argc, char** argv)
{
    recordedCount = argc;
    recordedArguments = argv;
}

int posix::TailOfArguments(int count, const char* const* arguments, char* text, int capacity, ArgumentBlanks blanks)
{
    // DOS hands over what followed the program name, which as a rule starts
    // with the blank in front of the first argument. A DOS command line ends
    // at its CR, so a CR inside an argument ends the tail there, as if the
    // line had been typed up to it.
    int length = 0;
    for (int index = 1; index < count; ++index) {
        if (length < capacity)
            text[length++] = ' ';
        for (const char* argument = arguments[index]; *argument != '\0' && length < capacity; ++argument) {
            if (*argument == '\r')
                return length;
            text[length++] = *argument == ' ' && blanks == ArgumentBlanks::OfNames ? NameBlank : *argument;
        }
    }
    return length;
}

int os::ReadCommandTail(char* text, int capacity)
{
    return posix::TailOfArguments(recordedCount, recordedArguments, text, capacity, posix::ArgumentBlanks::Text);
}

// A shell user's convention for a name is the argument: the shell has taken
// its quotes away, and the blanks left in an argument are the name's own.
int os::ReadNameTail(char* text, int capacity)
{
    return posix::TailOfArguments(recordedCount, recordedArguments, text, capacity, posix::ArgumentBlanks::OfNames);
}

} // namespace dos::host
