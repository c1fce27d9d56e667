// Standard output in blocks. A listing of a large directory is thousands of
// short lines; when they go to a file or a pipe, one write per line costs
// about as much as the rest of the listing. So lines gather here and go out
// in blocks of up to 64 KiB, in the same order and with the same bytes. A
// terminal still gets every line at once, as the user watches it.
#include "dos/host/handles.h"

#include <cstring>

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
        target = os::KindOf(os::StandardFile(StandardOutput)) == os::HandleKind::Console ? Target::Terminal
                                                                                         : Target::Other;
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
    if (pending > 0)
        os::WriteAll(os::StandardFile(StandardOutput), block, pending);
    pending = 0;
}

} // namespace dos::host
