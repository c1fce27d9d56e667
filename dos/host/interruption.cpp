// The ending of a run from outside on a POSIX host: SIGINT, SIGTERM and
// SIGHUP remove a guarded work file, then end the process as the signal
// itself would have ended it.
#include "dos/host/files.h"
#include "dos/host/host.h"
#include "dos/services.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dos::host {
namespace {

constexpr int EndingSignals[] = { SIGINT, SIGTERM, SIGHUP };

// A handler may make async-signal-safe calls only, so everything it needs
// is made ready when the file is guarded: the host path and the identity of
// the file behind it. guarded is set last and cleared first.
char guardedPath[PATH_MAX];
dev_t guardedDevice = 0;
ino_t guardedInode = 0;
volatile sig_atomic_t guarded = 0;

void RemoveGuardedFileThenEnd(int signal)
{
    if (guarded) {
        // Only the guarded file goes: should something else have taken its
        // name since, it stays.
        struct stat status;
        if (::stat(guardedPath, &status) == 0 && status.st_dev == guardedDevice && status.st_ino == guardedInode)
            ::unlink(guardedPath);
    }
    // The signal is blocked while its handler runs; raised again with the
    // default action, it ends the process as soon as the handler returns,
    // and the parent sees the signal as the cause.
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

} // namespace

void CatchEndingSignals()
{
    struct sigaction catching { };
    catching.sa_handler = RemoveGuardedFileThenEnd;
    sigemptyset(&catching.sa_mask);
    for (int signal : EndingSignals)
        sigaddset(&catching.sa_mask, signal);
    for (int signal : EndingSignals) {
        // A signal that the parent chose to ignore, as a shell does for a
        // program run in the background, stays ignored.
        struct sigaction before { };
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &catching, nullptr);
    }
}

} // namespace dos::host

namespace dos {
using namespace host;

// The signal handlers are in place from the start of the run
// (CatchEndingSignals), so there is nothing to make ready.
void PrepareWorkFileGuard() { }

void GuardWorkFile(const char* field, Handle handle)
{
    guarded = 0;
    OpenEntry* entry = FindOpenFile(handle);
    struct stat opened;
    if (!entry || entry->descriptor < 0 || ::fstat(entry->descriptor, &opened) != 0)
        return;
    char name[MaxNameLength + 1];
    SplitName split;
    std::string directory;
    HostEntry named;
    if (SplitField(field, name, split) != Success || split.kind != DriveKind::Host
        || FindNamedHostEntry(split, directory, named) != Success)
        return;
    // The name must lead to the very file that is open, or there is nothing
    // that a handler could safely remove.
    if (named.status.st_dev != opened.st_dev || named.status.st_ino != opened.st_ino)
        return;
    std::string path = Join(directory, named.name);
    if (path.size() >= sizeof guardedPath)
        return;
    std::memcpy(guardedPath, path.c_str(), path.size() + 1);
    guardedDevice = opened.st_dev;
    guardedInode = opened.st_ino;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guarded = 1;
}

void ReleaseWorkFile() { guarded = 0; }

} // namespace dos
