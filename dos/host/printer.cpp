// The printer device on the host: a device, FIFO or file that is opened and
// written without blocking. A device that does not take the bytes within
// the time limit has failed, as a printer that is not ready fails on DOS.
#include "dos/host/host.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace dos::host {
namespace {

constexpr auto PrinterTimeLimit = std::chrono::seconds(2);

} // namespace

TransferResult WriteToPrinter(int descriptor, const void* bytes, uint16_t count)
{
    auto deadline = std::chrono::steady_clock::now() + PrinterTimeLimit;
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
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return { ErrorGeneralFailure, written };
        pollfd waiting { descriptor, POLLOUT, 0 };
        ::poll(&waiting, 1, static_cast<int>(left.count()));
    }
    return { Success, written };
}

} // namespace dos::host
