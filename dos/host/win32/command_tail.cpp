// The command tail on Windows. cmd.exe hands a program the line as it was
// typed, redirections taken out: the program's name, quoted or not, then
// the rest, every blank kept. The DOS tail is that rest, from the blank that
// ends the name on, in the console's OEM code page. No argument list is
// rebuilt, so quotes, tabs and runs of blanks reach the tool as typed.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

namespace {

// What a character that the OEM code page lacks becomes: DEL, which no DOS
// name holds and no wildcard matches by itself, so that such a character
// names no file rather than another one.
constexpr char Unconvertible[] = "\x7F";

} // namespace

int ReadCommandTail(char* text, int capacity)
{
    const wchar_t* line = ::GetCommandLineW();
    const wchar_t* rest = line;
    if (*rest == L'"') {
        ++rest;
        while (*rest != L'\0' && *rest != L'"')
            ++rest;
        if (*rest == L'"')
            ++rest;
    } else {
        while (*rest != L'\0' && *rest != L' ' && *rest != L'\t')
            ++rest;
    }
    int count = 0;
    for (; *rest != L'\0' && count < capacity; ++rest) {
        // A DOS command line ends at its CR.
        if (*rest == L'\r')
            break;
        // A pair of surrogates is one character, and one byte of the tail.
        int units = (*rest >= 0xD800 && *rest <= 0xDBFF && rest[1] >= 0xDC00 && rest[1] <= 0xDFFF) ? 2 : 1;
        char byte = Unconvertible[0];
        BOOL defaulted = FALSE;
        if (units == 1
            && (::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, rest, 1, &byte, 1, Unconvertible, &defaulted) != 1
                || defaulted))
            byte = Unconvertible[0];
        text[count++] = byte;
        rest += units - 1;
    }
    return count;
}

} // namespace dos::host::os
