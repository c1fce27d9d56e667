// Devices that may not take what they are sent, on a POSIX host: the
// printer's device, FIFO or file, opened and written without blocking, and
// waited for no longer than the caller allows.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dos::host::os {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char SystemPrinterPath[] = "/dev/lp0";

// Waits until the device may take more bytes, or the time left is used up.
void WaitForRoom(int descriptor, uint32_t& millisecondsLeft)
{
    auto start = Clock::now();
    pollfd waiting { descriptor, POLLOUT, 0 };
    ::poll(&waiting, 1, static_cast<int>(millisecondsLeft));
    auto waited = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - start).count();
    millisecondsLeft = waited >= millisecondsLeft ? 0 : millisecondsLeft - static_cast<uint32_t>(waited);
}

} // namespace

ErrorCode OpenPrinter(const std::string& path, File& file)
{
    // Never create anything, and never wait: a FIFO with no reader fails at
    // once with ENXIO instead of blocking until one comes.
    int descriptor = ::open(
        path.empty() ? SystemPrinterPath : path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0)
        return posix::ErrorFromErrno(errno);
    // A FIFO whose reader goes away fails the write with EPIPE; the signal
    // that would come with it must not end the run, caught endings or not.
    std::signal(SIGPIPE, SIG_IGN);
    file = descriptor;
    return Success;
}

Transfer WriteWaiting(File file, const void* bytes, size_t count, uint32_t& millisecondsLeft)
{
    int descriptor = posix::DescriptorOf(file);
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
        if (millisecondsLeft == 0)
            return { ErrorGeneralFailure, written };
        WaitForRoom(descriptor, millisecondsLeft);
    }
    return { Success, written };
}

} // namespace dos::host::os
