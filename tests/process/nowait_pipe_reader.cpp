// A Windows program for wine_test.py: it runs a program with standard output
// on a pipe whose writing end is in PIPE_NOWAIT mode, and copies what comes
// through the pipe to its own standard output, 8 KiB at a time. A write into
// such a pipe does not wait for room: when the pipe cannot take the bytes,
// WriteFile succeeds and takes none, and the writer must wait for the reader
// itself. wine's pipe takes such a write whole or not at all, and a block
// of 64 KiB fits only into a read that is already waiting.
//
// Usage: nowait_pipe_reader START_MILLISECONDS PAUSE_MILLISECONDS PROGRAM [ARGUMENT...]
// The first read waits START_MILLISECONDS, or until the program has ended,
// and PAUSE_MILLISECONDS is slept between two reads. The status is the
// program's, or 255 when the pipe, the program or the copying failed, with
// the Windows error on standard error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

// A page: far less than a block, so that no write of a block fits unless a
// read takes it.
constexpr DWORD PipeBytes = 4096;
constexpr DWORD PieceBytes = 8192;
constexpr int SetUpFailed = 255;

int Fail(const char* what)
{
    std::fprintf(stderr, "nowait_pipe_reader: %s: error %lu\n", what, ::GetLastError());
    return SetUpFailed;
}

// A copy of one of our standard handles that the child inherits, whether or
// not the handle that we were given may be inherited.
HANDLE Inheritable(DWORD which)
{
    HANDLE process = ::GetCurrentProcess();
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(process, ::GetStdHandle(which), process, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

bool WriteAll(HANDLE file, const char* bytes, DWORD count)
{
    while (count > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes, count, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    DWORD startAfter = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    DWORD pause = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    // The program reads its command tail as DOS gives it, quotes and all,
    // so only the program's own name is quoted.
    std::string commandLine = std::string("\"") + argv[3] + '"';
    for (int argument = 4; argument < argc; ++argument) {
        commandLine += ' ';
        commandLine += argv[argument];
    }

    SECURITY_ATTRIBUTES inherited { sizeof inherited, nullptr, TRUE };
    HANDLE reader;
    HANDLE writer;
    if (!::CreatePipe(&reader, &writer, &inherited, PipeBytes))
        return Fail("CreatePipe");
    if (!::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0))
        return Fail("SetHandleInformation");
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!::SetNamedPipeHandleState(writer, &mode, nullptr, nullptr))
        return Fail("SetNamedPipeHandleState");

    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = writer;
    startup.hStdError = Inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child {};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child))
        return Fail("CreateProcess");
    // Only the child holds the writing end now, so the pipe breaks when the
    // child ends and the reading below ends with it.
    ::CloseHandle(writer);
    ::CloseHandle(child.hThread);

    // A late reader: the program meets a pipe that nobody reads from its
    // first write on, and has either waited for the reader or gone on
    // without it by the time the reading starts.
    if (startAfter > 0)
        ::WaitForSingleObject(child.hProcess, startAfter);

    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    static char piece[PieceBytes];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(reader, piece, sizeof piece, &got, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                break;
            return Fail("ReadFile");
        }
        if (!WriteAll(output, piece, got))
            return Fail("WriteFile");
        if (pause > 0)
            ::Sleep(pause);
    }

    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = SetUpFailed;
    ::GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
