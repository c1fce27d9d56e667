// The printer device on a POSIX host: a device, FIFO or file that is
// opened and written without blocking. A device that does not take the
// bytes in time has failed, as a printer that is not ready fails on DOS.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dos::host::os {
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

ErrorCode OpenPrinter(File& file)
{
    // Never create anything, and never wait: a FIFO with no reader fails at
    // once with ENXIO instead of blocking until one comes.
    int descriptor = ::open(PrinterPath(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0)
        return posix::ErrorFromErrno(errno);
    // A FIFO whose reader goes away fails the write with EPIPE; the signal
    // that would come with it must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    file = descriptor;
    return Success;
}

Transfer WriteToPrinter(File file, const void* bytes, size_t count)
{
    int descriptor = static_cast<int>(file);
    auto* next = static_cast<const char*>(bytes);
    size_t written = 0;
    while (written < count) {
        ssize_t result = ::write(descriptor, next + written, count - written);
        if (result > 0) {
            written += static_cast<size_t>(result);
            continue;
        }
        if (result < 0 && errno != EAGAIN && errno != EINTR)
            return { posix::ErrorFromErrno(errno), written };
        if (waitLeft <= Clock::duration::zero())
            return { ErrorGeneralFailure, written };
        WaitForPrinter(descriptor);
    }
    return { Success, written };
}

} // namespace dos::host::os
