// Standard output in blocks. A listing of a large directory is thousands of
// short lines; when they go to a file or a pipe, one write per line costs
// about as much as the rest of the listing. So lines gather here and go out
// in blocks of up to 64 KiB. A terminal still gets every line at once, as
// the user watches it.
//
// The reader sees the same bytes in the same order as one write per line
// would have given it, however the run goes and however it ends:
// - a pipe that is full, or a standard output left non-blocking by whoever
//   shared it with us, is waited for (the layer's Write waits, and answers
//   0 bytes only to be asked again), and the block goes on where the last
//   write left it;
// - an ending from outside (a signal, or a console event on Windows)
//   writes out every Write that the block had taken before the ending
//   came, and never part of one, as long as the reader takes it within the
//   ending's bound (endings.cpp).
// Only a reader that has gone, or that takes nothing within the ending's
// bound, loses what is left, since nobody reads it any more.
//
// The ending handler reads the block while the program may be in the middle
// of filling or writing it: a signal handler interrupts the program there,
// and Windows's handler of a console event stops the program's thread
// there before it looks. So a Write counts as taken only once all its
// bytes are in the block (committed), and the handler writes from what has
// been sent up to what is committed. While a write of the block is under way
// the handler cannot know how much of it the system took, so it leaves the
// ending to the writer, which ends the run as soon as its write returns.
#include "dos/host/output_block.h"

#include "dos/host/os.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace dos::host {
namespace {

constexpr size_t BlockSize = 64 * 1024;

enum class Target : uint8_t { NotYetAsked, Terminal, Other };

Target target = Target::NotYetAsked;
char block[BlockSize];

// Both are read by the ending handler, so each is changed by one store, and
// the bytes they count are in place before the store.
std::atomic<uint32_t> committed { 0 };
std::atomic<uint32_t> sent { 0 };
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// Set while a write of the block is with the system; pendingEnding is the
// ending that came meanwhile, for the writer to end the run by.
volatile sig_atomic_t writing = 0;
volatile sig_atomic_t pendingEnding = 0;

} // namespace

bool GatherStandardOutput(const void* bytes, uint16_t count)
{
    if (target == Target::NotYetAsked)
        target = os::KindOf(os::StandardFile(StandardOutput)) == os::HandleKind::Console ? Target::Terminal
                                                                                         : Target::Other;
    if (target == Target::Terminal)
        return false;
    uint32_t filled = committed.load(std::memory_order_relaxed);
    if (count > BlockSize - filled) {
        FlushStandardOutput();
        filled = 0;
    }
    std::memcpy(block + filled, bytes, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    committed.store(filled + count, std::memory_order_relaxed);
    return true;
}

void FlushStandardOutput()
{
    for (;;) {
        uint32_t from = sent.load(std::memory_order_relaxed);
        uint32_t to = committed.load(std::memory_order_relaxed);
        if (from >= to)
            break;
        writing = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        os::Transfer written = os::Write(os::StandardFile(StandardOutput), block + from, to - from);
        if (written.count > 0)
            sent.store(from + static_cast<uint32_t>(written.count), std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        writing = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (pendingEnding != 0)
            EndByEnding(pendingEnding);
        // Nothing written without a failure is an interruption, or a full
        // pipe that the layer has waited on: the block goes on where it was
        // left.
        if (written.error == Success)
            continue;
        break; // the reader has gone
    }
    // Emptied in this order, the handler never sees more committed than
    // there is left to send.
    committed.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    sent.store(0, std::memory_order_relaxed);
}

bool LeaveEndingToWriter(int ending)
{
    if (!writing)
        return false;
    pendingEnding = ending;
    return true;
}

void WriteGatheredOutputAtEnding()
{
    // The run ends next, so nothing is reset.
    uint32_t from = sent.load(std::memory_order_relaxed);
    uint32_t to = committed.load(std::memory_order_relaxed);
    if (from < to)
        os::WriteAll(os::StandardFile(StandardOutput), block + from, to - from);
}

void EndByEnding(int ending)
{
    WriteGatheredOutputAtEnding();
    os::EndAsInterrupted(ending);
}

} // namespace dos::host
