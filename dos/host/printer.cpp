// The printer device on the host: a device, FIFO or file that is opened and
// written without blocking. A device that does not take the bytes in time
// has failed, as a printer that is not ready fails on DOS.
#include "dos/host/host.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dos::host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char DefaultPrinterPath[] = "/dev/lp0";

// The printer has this long in all, over every write of the run, to take
// what it is sent. A printer that is not ready fails its first write after
// that time and every later write at once, so no run waits on it longer.
Clock::duration waitLeft = std::chrono::seconds(2);

const char* PrinterPath()
{
    const char* path = std::getenv("BATCHLEVEL_PRN");
    return path != nullptr && *path != '\0' ? path : DefaultPrinterPath;
}

// Waits until the device may take more bytes, or the time left is used up.
void WaitForPrinter(int descriptor)
{
    auto start = Clock::now();
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(waitLeft).count();
    pollfd waiting { descriptor, POLLOUT, 0 };
    ::poll(&waiting, 1, static_cast<int>(milliseconds));
    waitLeft -= Clock::now() - start;
}

} // namespace

OpenResult OpenPrinter(bool createNew)
{
    // PRN is a device name that always exists, so DOS refuses to make it
    // anew; only Create gives a handle.
    if (createNew)
        return { ErrorFileExists, NoHandle };

    // Never create anything, and never wait: a FIFO with no reader fails at
    // once with ENXIO instead of blocking until one comes.
    int descriptor = ::open(PrinterPath(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0)
        return { ErrorFromErrno(errno), NoHandle };

    // A FIFO whose reader goes away fails the write with EPIPE; the signal
    // that would come with it must not end the run.
    std::signal(SIGPIPE, SIG_IGN);

    auto result = AddOpenFile({ OpenKind::Printer, descriptor, 0, 0 });
    if (result.error != Success)
        ::close(descriptor);
    return result;
}

TransferResult WriteToPrinter(int descriptor, const void* bytes, uint16_t count)
{
    auto* next = static_cast<const char*>(bytes);
    uint16_t written = 0;
    while (written < count) {
        ssize_t result = ::write(descriptor, next + written, count - written);
        if (result > 0) {
            written = static_cast<uint16_t>(written + result);
            continue;
        }
        if (result < 0 && errno != EAGAIN && errno != EINTR)
            return { ErrorFromErrno(errno), written };
        if (waitLeft <= Clock::duration::zero())
            return { ErrorGeneralFailure, written };
        WaitForPrinter(descriptor);
    }
    return { Success, written };
}

} // namespace dos::host
