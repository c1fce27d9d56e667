// The run frame on the host: the tail rebuilt from the arguments, the
// fixed-width line, and the exit status taken from the low byte.
#include "dos/host/output_block.h"
#include "dos/host/posix/posix.h"
#include "frame/frame.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The record with guard bytes on both sides, to show that the intake never
// writes outside it.
struct GuardedTail {
    char before[16];
    frame::CommandTail tail;
    char after[16];
};

GuardedTail ReadTailFrom(std::vector<std::string> arguments)
{
    std::vector<char*> argv { const_cast<char*>("program") };
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    dos::host::posix::SetArguments(static_cast<int>(argv.size()), argv.data());
    GuardedTail guarded;
    std::memset(&guarded, 0x55, sizeof guarded);
    frame::ReadCommandTail(guarded.tail);
    return guarded;
}

std::string TextOf(const frame::CommandTail& tail) { return std::string(tail.TailText, frame::TailWidth); }

std::string Padded(std::string text) { return text + std::string(frame::TailWidth - text.size(), ' '); }

TEST(CommandTail, IsRebuiltAsDosWouldHandItOver)
{
    struct Row {
        std::vector<std::string> arguments;
        uint16_t length;
        std::string text;
    };
    const std::string chars118(118, 'X');
    const Row rows[] = {
        { {}, 0, Padded("\r") },
        { { "  " }, 3, Padded("   \r") },
        { { "abc" }, 4, Padded(" abc\r") },
        { { "A", "B" }, 4, Padded(" A B\r") },
        { { "A\tB" }, 4, Padded(" A\tB\r") },
        { { chars118 }, 119, " " + chars118 + "\r" },
        // A CR ends the tail, as it ends a DOS command line: what followed
        // it, in its argument or the next, is not handed over.
        { { "A\rB", "C" }, 2, Padded(" A\r") },
        { { "\r" }, 1, Padded(" \r") },
    };
    for (const auto& row : rows) {
        auto guarded = ReadTailFrom(row.arguments);
        EXPECT_EQ(guarded.tail.TailLength[0], 0);
        EXPECT_EQ(guarded.tail.Length(), row.length);
        EXPECT_EQ(TextOf(guarded.tail), row.text);
    }
}

TEST(CommandTail, LongerTailsAreCutAndNothingIsWrittenOutsideTheRecord)
{
    for (size_t length : { 119u, 120u, 125u, 126u, 127u, 200u }) {
        auto guarded = ReadTailFrom({ std::string(length, 'Q') });
        // DOS keeps at most 126 characters, the blank in front included.
        EXPECT_EQ(guarded.tail.Length(), std::min<size_t>(length + 1, 126));
        EXPECT_EQ(TextOf(guarded.tail).substr(0, 1), " ");
        EXPECT_EQ(std::string(guarded.before, 16), std::string(16, 0x55));
        EXPECT_EQ(std::string(guarded.after, 16), std::string(16, 0x55));
    }
}

// Runs body with standard output sent to a file and returns what it wrote.
template <typename Body> std::string CaptureStandardOutput(Body body)
{
    std::FILE* file = std::tmpfile();
    int saved = dup(1);
    dup2(fileno(file), 1);
    body();
    dos::host::FlushStandardOutput();
    dup2(saved, 1);
    close(saved);
    std::string bytes;
    std::rewind(file);
    for (int character; (character = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<char>(character));
    std::fclose(file);
    return bytes;
}

TEST(DisplayLine, WritesTheWholeFieldThenCrLf)
{
    char field[51];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, "TWENTY CHARACTERS...", 20);
    auto bytes = CaptureStandardOutput([&] {
        frame::DisplayLine(field, 51);
        frame::DisplayLine("  7", 3);
    });
    EXPECT_EQ(bytes, std::string("TWENTY CHARACTERS...") + std::string(31, ' ') + "\r\n  7\r\n");
}

TEST(EndRunDeathTest, ExitStatusIsTheLowByteOfTheReturnCode)
{
    const std::pair<int16_t, int> rows[]
        = { { 0, 0 }, { 99, 99 }, { 256, 0 }, { 300, 44 }, { -1, 255 }, { 1000, 232 } };
    for (auto [code, status] : rows)
        EXPECT_EXIT(frame::EndRun(code), testing::ExitedWithCode(status), "") << code;
}

TEST(EndRunDeathTest, FatalEndingNamesItsCauseAndEndsWith99)
{
    EXPECT_EXIT(
        frame::FatalEnd("work file cannot be written\r\n"), testing::ExitedWithCode(99), "work file cannot be written");
}

} // namespace
