// The run frame that every tool runs inside: the command-tail record, the
// fixed-width output line, and the end of the run with its exit status.
#pragma once

#include <stdint.h>

namespace frame {

constexpr int TailWidth = 120;
constexpr char Blank = ' ';
constexpr char CarriageReturn = '\r';

// The parameter as DOS hands it over: the count, most significant byte
// first, then the tail's characters, its CR and blanks behind them.
struct CommandTail {
    uint8_t TailLength[2];
    char TailText[TailWidth];

    uint16_t Length() const { return static_cast<uint16_t>(TailLength[0] << 8 | TailLength[1]); }
    // Positions are counted from 1, as the tools describe them.
    char At(int position) const { return TailText[position - 1]; }
};

using ReturnCode = int16_t;

void ReadCommandTail(CommandTail& tail);

// The same record filled from the tail as the system's users write names in
// it (dos::GetNameTail), for the tools that take names.
void ReadNameTail(CommandTail& tail);

// Writes the width characters of field, then CR LF, to standard output.
void DisplayLine(const char* field, uint16_t width);

// Ends the process with the low byte of code as its exit status.
[[noreturn]] void EndRun(ReturnCode code);

// The fatal ending: the diagnostic on standard error, open files closed,
// exit status 99.
[[noreturn]] void FatalEnd(const char* diagnostic);

// Starts the run: the start-of-run checks, then the tool, then EndRun with
// what the tool returned. The platform's entry code calls it.
[[noreturn]] void RunFrame();

} // namespace frame

// Each program defines its tool's procedure; the frame calls it once.
frame::ReturnCode ToolProcedure();
