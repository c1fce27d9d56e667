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
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dos::host {
namespace {

constexpr int EndingSignals[] = { SIGINT, SIGTERM, SIGHUP };

// A handler may make async-signal-safe calls only, so everything it needs
// is made ready when the file is guarded: a descriptor of its folder, its
// host name there and the identity of the file behind it. The folder goes
// by its descriptor, so that no path length limits the guard. guarded is
// set last and cleared first.
int guardedFolder = -1;
char guardedName[NAME_MAX + 1];
dev_t guardedDevice = 0;
ino_t guardedInode = 0;
volatile sig_atomic_t guarded = 0;

void RemoveGuardedFileThenEnd(int signal)
{
    if (guarded) {
        // Only the guarded file goes: should something else have taken its
        // name since, it stays.
        struct stat status;
        if (::fstatat(guardedFolder, guardedName, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == guardedDevice
            && status.st_ino == guardedInode)
            ::unlinkat(guardedFolder, guardedName, 0);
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

void GuardWorkFile(const char* field, Handle handle)
{
    ReleaseWorkFile();
    OpenEntry* entry = FindOpenFile(handle);
    struct stat opened;
    if (!entry || entry->descriptor < 0 || ::fstat(entry->descriptor, &opened) != 0)
        return;
    char name[MaxNameLength + 1];
    SplitName split;
    HostDirectory directory;
    HostEntry named;
    if (SplitField(field, name, split) != Success || split.kind != DriveKind::Host
        || FindNamedHostEntry(split, directory, named) != Success)
        return;
    // The name must lead to the very file that is open, or there is nothing
    // that a handler could safely remove.
    if (named.status.st_dev != opened.st_dev || named.status.st_ino != opened.st_ino)
        return;
    if (named.name.size() >= sizeof guardedName)
        return;
    std::memcpy(guardedName, named.name.c_str(), named.name.size() + 1);
    guardedFolder = directory.Release();
    guardedDevice = opened.st_dev;
    guardedInode = opened.st_ino;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guarded = 1;
}

void ReleaseWorkFile()
{
    guarded = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (guardedFolder >= 0)
        ::close(guardedFolder);
    guardedFolder = -1;
}

} // namespace dos
