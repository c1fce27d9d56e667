// Standard output in blocks on the host: the bytes and their order are those
// of one write per line, whatever else shares the file and however the run
// ends, and a terminal still gets each line at once. Each case runs in a
// fresh child process, since a process asks only once where its standard
// output goes.
#include "dos/host/endings.h"
#include "dos/host/os.h"
#include "dos/services.h"
#include "frame/frame.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int LongLine = 79;

std::string Line(int number)
{
    std::string text = std::to_string(number);
    text.resize(LongLine, '.');
    return text;
}

std::string ContentsOf(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Over 64 KiB of lines, then a note on standard error into the same file,
// then a few lines more: the order stays as written, up to the ending.
void WriteLinesAndNote()
{
    for (int number = 0; number < 1000; ++number)
        frame::DisplayLine(Line(number).c_str(), LongLine);
    dos::Write(dos::StandardError, "note\r\n", 6);
    for (int number = 1000; number < 1010; ++number)
        frame::DisplayLine(Line(number).c_str(), LongLine);
}

void SendBothOutputsTo(const char* path)
{
    std::fflush(nullptr); // what the test harness has printed stays out
    int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 1);
    ::dup2(file, 2);
    ::close(file);
}

TEST(BlockOutputDeathTest, EveryEndingWritesAllLinesInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Ending {
        const char* path;
        void (*end)();
        int status;
        const char* last;
    };
    const Ending endings[] = {
        { "block_output_end_run.txt", [] { frame::EndRun(3); }, 3, "" },
        { "block_output_fatal.txt", [] { frame::FatalEnd("broken\r\n"); }, 99, "broken\r\n" },
    };
    for (const Ending& ending : endings) {
        EXPECT_EXIT(
            {
                SendBothOutputsTo(ending.path);
                WriteLinesAndNote();
                ending.end();
            },
            testing::ExitedWithCode(ending.status), "");
        std::string expected;
        for (int number = 0; number < 1010; ++number)
            expected += Line(number) + "\r\n" + (number == 999 ? "note\r\n" : "");
        expected += ending.last;
        std::string got = ContentsOf(ending.path);
        auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
        EXPECT_TRUE(got == expected) << ending.path << ": " << got.size() << " bytes, expected " << expected.size()
                                     << ", first difference at " << (differ.first - got.begin());
        ::unlink(ending.path);
    }
}

// An ending signal between two lines writes out every line before it: the
// block that the signal finds half full goes out as far as it holds whole
// writes.
TEST(BlockOutputDeathTest, AnEndingSignalWritesAllLinesInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* path = "block_output_signal.txt";
    EXPECT_EXIT(
        {
            dos::host::CatchEndings();
            SendBothOutputsTo(path);
            WriteLinesAndNote();
            ::raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "");
    std::string expected;
    for (int number = 0; number < 1010; ++number)
        expected += Line(number) + "\r\n" + (number == 999 ? "note\r\n" : "");
    EXPECT_TRUE(ContentsOf(path) == expected) << ContentsOf(path).size() << " bytes, expected " << expected.size();
    ::unlink(path);
}

// The child says by its exit status whether the line had reached the
// terminal before the run went on.
void ShowOneLineOnATerminal()
{
    int master, slave;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        ::_exit(2);
    struct termios raw;
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::dup2(slave, 1);
    frame::DisplayLine("SEEN", 4);
    std::string got;
    char bytes[16];
    pollfd ready { master, POLLIN, 0 };
    while (got.size() < 6 && ::poll(&ready, 1, 1000) == 1) {
        ssize_t count = ::read(master, bytes, sizeof bytes);
        if (count <= 0)
            break;
        got.append(bytes, static_cast<size_t>(count));
    }
    ::_exit(got == "SEEN\r\n" ? 0 : 1);
}

TEST(BlockOutputDeathTest, ATerminalGetsEachLineAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowOneLineOnATerminal(), testing::ExitedWithCode(0), "");
}

} // namespace
