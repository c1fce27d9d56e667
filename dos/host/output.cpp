// Standard output in blocks. A listing of a large directory is thousands of
// short lines; when they go to a file or a pipe, one write per line costs
// about as much as the rest of the listing. So lines gather here and go out
// in blocks of up to 64 KiB, in the same order and with the same bytes. A
// terminal still gets every line at once, as the user watches it.
#include "dos/host/host.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace dos::host {
namespace {

constexpr size_t BlockSize = 64 * 1024;

enum class Target : uint8_t { NotYetAsked, Terminal, Other };

Target target = Target::NotYetAsked;
char block[BlockSize];
size_t pending = 0;

} // namespace

bool GatherStandardOutput(const void* bytes, uint16_t count)
{
    if (target == Target::NotYetAsked)
        target = ::isatty(StandardOutput) ? Target::Terminal : Target::Other;
    if (target == Target::Terminal)
        return false;
    if (count > BlockSize - pending)
        FlushStandardOutput();
    std::memcpy(block + pending, bytes, count);
    pending += count;
    return true;
}

void FlushStandardOutput()
{
    // A reader that has gone away loses what is left; the program goes on
    // and ends as it would have, since its output is nobody's any more.
    size_t done = 0;
    while (done < pending) {
        ssize_t written = ::write(StandardOutput, block + done, pending - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    pending = 0;
}

} // namespace dos::host
