// The process services of the host: the DOS version, the command tail, the
// work area and its setting, and the end of a run.
#include "dos/host/os.h"
#include "dos/host/output_block.h"
#include "dos/services.h"

#include <string>

#ifndef BATCHLEVEL_HOST_WORK_AREA
#define BATCHLEVEL_HOST_WORK_AREA (12u << 20)
#endif

namespace dos::host {
namespace {

// DOS keeps at most 126 characters of command tail, then the CR.
constexpr int LongestTail = 126;

// A setting that is not what the manual page says ends the run at once,
// with the variable and what it takes named: read as some other value, it
// would give an answer that the user did not ask for.
[[noreturn]] void RefuseSetting(const char* message)
{
    std::string text(message);
    text += "\r\n";
    Write(StandardError, text.data(), static_cast<uint16_t>(text.size()));
    CloseAllFiles();
    TerminateWithReturnCode(FatalExitStatus);
}

// Decimal digits only, no sign and no unit, at most limit; false for
// anything else.
bool ParseBytes(const std::string& text, uint32_t limit, uint32_t& bytes)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(digit - '0');
    }
    if (value > limit)
        return false;
    bytes = static_cast<uint32_t>(value);
    return true;
}

} // namespace
} // namespace dos::host

namespace dos {
using namespace host;

DosVersion GetDosVersion() { return { 5, 0 }; }

namespace {

// Asked of the layer each time: a test may hand the same process other
// arguments. Each reading has a buffer of its own, so that the tail as typed
// and the tail of names may both be held.
template <int (*ReadTail)(char*, int)> RawTail TailOfLayer()
{
    static char text[LongestTail + 1];
    int count = ReadTail(text, LongestTail);
    text[count] = '\r';
    return { static_cast<uint8_t>(count), text };
}

} // namespace

RawTail GetCommandTail() { return TailOfLayer<os::ReadCommandTail>(); }

RawTail GetNameTail() { return TailOfLayer<os::ReadNameTail>(); }

WorkArea GetWorkArea()
{
    static uint8_t area[BATCHLEVEL_HOST_WORK_AREA];
    // The platform may give less, as a machine with less memory would: the
    // environment variable of the same name asks for a smaller area, so that
    // a test makes the sort use its work file with a handful of names.
    uint32_t size = sizeof area;
    std::string setting;
    if (os::Setting("BATCHLEVEL_HOST_WORK_AREA", setting) && !ParseBytes(setting, sizeof area, size))
        RefuseSetting(
            ("BATCHLEVEL_HOST_WORK_AREA takes a number of bytes from 0 to " + std::to_string(sizeof area)).c_str());
    // The sort fills the area from its start, and a large folder fills it
    // all: with larger pages it takes a third of the page faults.
    os::OfferLargePages(area, size);
    return { area, size };
}

void TerminateWithReturnCode(uint8_t code)
{
    FlushStandardOutput();
    os::Exit(code);
}

// A pending Ctrl-C reaches the ending handler, which ends the run.
void CheckStandardInputStatus() { }

} // namespace dos
