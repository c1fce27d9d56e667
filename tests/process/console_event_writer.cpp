// A Windows program for wine_test.py: it writes numbered lines to standard
// output through the DOS view, as a tool does, with a work file guarded,
// while a second thread hands the run a Ctrl-C the way Windows does: it
// calls the system's own dispatcher of console events, which runs every
// registered handler and then the system's default one. No console is
// needed for that, and no timing decides the outcome: the event comes only
// once the given number of lines is in, and the main thread writes on
// until the event ends the run.
//
// Usage: console_event_writer LINES [twice | unguarded]
// Before the event, standard error gets the count of lines whose Write had
// returned; every one of them must reach standard output. With standard
// output a pipe that is not yet read, the event most likely comes while a
// write of a block waits for the reader; either way the same lines must
// come out. "twice" hands over two events back to back, each on a thread
// of its own, as a closing console and a Ctrl-C do. "unguarded" hands over
// the event between the Create New of the work file and its guard, which
// comes only seconds later, as after a create that the system holds: the
// bound must end the run and remove the file all the same.
#include "dos/host/endings.h"
#include "dos/services.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {

constexpr char WorkFile[] = "WILDROLL.$$$";
// More than this and the event never ended the run.
constexpr unsigned LineLimit = 2000000;

// How long the guard waits after the Create New in "unguarded": far past
// the bound of an ending.
constexpr DWORD GuardLateMilliseconds = 3000;

std::atomic<unsigned> linesIn { 0 };
unsigned eventAfter = 0;
bool twice = false;

DWORD WINAPI SendCtrlC(void*)
{
    while (linesIn.load() < eventAfter)
        ::Sleep(1);
    char text[32];
    int length = std::snprintf(text, sizeof text, "%u\n", linesIn.load());
    DWORD written;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
    // kernel32's CtrlRoutine is where Windows starts the thread that it
    // makes for a console event in the process.
    auto dispatcher = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    if (!dispatcher)
        ::ExitProcess(5);
    void* event = reinterpret_cast<void*>(static_cast<ULONG_PTR>(CTRL_C_EVENT));
    if (twice) {
        HANDLE first = ::CreateThread(nullptr, 0, dispatcher, event, 0, nullptr);
        HANDLE second = ::CreateThread(nullptr, 0, dispatcher, event, 0, nullptr);
        if (!first || !second)
            ::ExitProcess(7);
        ::Sleep(INFINITE);
    }
    dispatcher(event);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    eventAfter = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    twice = argc > 2 && std::strcmp(argv[2], "twice") == 0;
    bool unguarded = argc > 2 && std::strcmp(argv[2], "unguarded") == 0;
    dos::host::CatchEndings();
    dos::OpenResult created = dos::CreateNewFile(WorkFile);
    if (created.error != dos::Success)
        return 3;
    if (unguarded) {
        HANDLE sender = ::CreateThread(nullptr, 0, SendCtrlC, nullptr, 0, nullptr);
        if (!sender)
            return 4;
        ::Sleep(GuardLateMilliseconds);
    }
    dos::GuardWorkFile(WorkFile, created.handle);
    if (!unguarded && !::CreateThread(nullptr, 0, SendCtrlC, nullptr, 0, nullptr))
        return 4;
    for (unsigned line = 1; line <= LineLimit; ++line) {
        // 15 bytes: no block holds a whole number of lines.
        char text[32];
        int length = std::snprintf(text, sizeof text, "LINE %08u\r\n", line);
        dos::Write(dos::StandardOutput, text, static_cast<uint16_t>(length));
        linesIn.store(line);
    }
    return 6;
}
