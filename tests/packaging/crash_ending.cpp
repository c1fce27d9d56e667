// A tool procedure that writes through a null pointer, built as the Windows
// programs are: their own entry, their start of the run, no unwind tables.
// Its run shows how a crash of a program ends (crash_ending_test.py): it
// first writes the error mode in force, in decimal.
#include "frame/frame.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Read through a volatile, so that the compiler cannot see the null pointer
// and leave the write out.
int* volatile nowhere = nullptr;

} // namespace

frame::ReturnCode ToolProcedure()
{
    // Written at once, past the run's gathering of its output, which the
    // crash ends before it is written.
    char line[32] = "error mode ";
    int length = 11;
    char digits[10];
    int count = 0;
    for (UINT mode = ::GetErrorMode(); count == 0 || mode != 0; mode /= 10)
        digits[count++] = static_cast<char>('0' + mode % 10);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\r';
    line[length++] = '\n';
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    *nowhere = 1;
    return 0;
}
