// Endings on a POSIX host: every signal whose default action ends the
// process is caught and handed to the ending handler, on the run's own
// thread, with every ending signal blocked. The run stands still there by
// itself, so stopping and resuming it needs nothing. A guarded file goes by
// its name in its folder's descriptor, only while that name still leads to
// the very file that was guarded.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace dos::host::os {
namespace {

// The signals whose default action ends the process, as signal(7) lists
// them, but SIGKILL, which no program sees, SIGPIPE, which the run ignores
// to learn of a reader that has gone, and SIGXFSZ, which is made a failed
// write below. The real-time signals are added when the set is made.
constexpr int EndingSignals[] = {
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGILL,
    SIGTRAP,
    SIGABRT,
    SIGBUS,
    SIGFPE,
    SIGUSR1,
    SIGSEGV,
    SIGUSR2,
    SIGALRM,
    SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU,
    SIGVTALRM,
    SIGPROF,
    SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGSYS,
};

// The ending signals, and those of them that the run caught: one that the
// parent chose to ignore stays ignored to the end.
sigset_t endingSet;
sigset_t caughtSet;
sigset_t maskBeforeHold;
bool held = false;

EndingHandler handler = nullptr;
unsigned boundMilliseconds = 0;
// The ending that the bound ends the run by, once it has passed.
volatile sig_atomic_t boundEnding = 0;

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

void SetAction(int signal, void (*action)(int))
{
    struct sigaction setting { };
    setting.sa_handler = action;
    setting.sa_mask = endingSet;
    // No SA_RESTART: a write of standard output that the signal interrupts
    // must return, so that its writer can end the run.
    setting.sa_flags = 0;
    ::sigaction(signal, &setting, nullptr);
}

void EndAtBound(int) { EndAsInterrupted(boundEnding); }

// Every caught signal goes back to its default action and is let in, so
// that a further one ends the run at once; the timer's own signal ends it
// by the first ending when the bound has passed.
void StartBound(int ending)
{
    boundEnding = ending;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&caughtSet, signal) && signal != SIGALRM)
            SetAction(signal, SIG_DFL);
    SetAction(SIGALRM, EndAtBound);
    itimerval bound {};
    bound.it_value.tv_sec = boundMilliseconds / 1000;
    bound.it_value.tv_usec = static_cast<suseconds_t>(boundMilliseconds % 1000 * 1000);
    ::setitimer(ITIMER_REAL, &bound, nullptr);
    ::sigprocmask(SIG_UNBLOCK, &endingSet, nullptr);
}

void HandEndingOn(int signal)
{
    StartBound(signal);
    handler(signal);
}

} // namespace

void CatchEndings(EndingHandler ending, unsigned milliseconds)
{
    handler = ending;
    boundMilliseconds = milliseconds;
    // A program that writes into "| head -1" goes on to its own end and
    // exit status, as its lines are written without a result.
    SetAction(SIGPIPE, SIG_IGN);

    sigemptyset(&endingSet);
    sigemptyset(&caughtSet);
    for (int signal : EndingSignals)
        sigaddset(&endingSet, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&endingSet, signal);

    for (int signal = 1; signal < NSIG; ++signal) {
        if (!sigismember(&endingSet, signal))
            continue;
        // Only a signal at its default action is caught: one that the parent
        // chose to ignore, as a shell does for a program run in the
        // background, stays ignored, and one that the runtime handles (a
        // sanitizer's report of a fault) keeps its handler.
        struct sigaction before { };
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) {
            SetAction(signal, HandEndingOn);
            sigaddset(&caughtSet, signal);
        }
    }

    // Past a file-size limit, a write fails instead of ending the run: the
    // program sees the failure as DOS would see a full disk, and ends as it
    // does then, its work file removed.
    struct sigaction before { };
    if (::sigaction(SIGXFSZ, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
        SetAction(SIGXFSZ, SIG_IGN);
}

// The handler's return lets the run go on where the signal found it.
void ResumeRun() { }

void EndAsInterrupted(int signal)
{
    // Raised again with the default action and not blocked, it ends the
    // process here, and the parent sees the signal as the cause.
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void HoldEndings()
{
    if (held)
        return;
    ::sigprocmask(SIG_BLOCK, &endingSet, &maskBeforeHold);
    held = true;
}

void AllowEndings()
{
    if (!held)
        return;
    held = false;
    // A signal that came meanwhile is handled here, the file guarded.
    ::sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

bool GuardFile(const Directory& directory, std::string_view name, File file)
{
    ReleaseFile();
    struct stat opened;
    if (name.size() >= sizeof guardedName || ::fstat(posix::DescriptorOf(file), &opened) != 0)
        return false;
    std::memcpy(guardedName, name.data(), name.size());
    guardedName[name.size()] = '\0';
    // The name must lead to the very file that is open, or there is nothing
    // that the handler could safely remove by it.
    int at = posix::DescriptorOf(directory);
    struct stat named;
    if (::fstatat(at, guardedName, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev
        || named.st_ino != opened.st_ino)
        return false;
    int folder = ::fcntl(at, F_DUPFD_CLOEXEC, 0);
    if (folder < 0)
        return false;
    guardedFolder = folder;
    guardedDevice = opened.st_dev;
    guardedInode = opened.st_ino;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guarded = 1;
    return true;
}

void ReleaseFile()
{
    guarded = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (guardedFolder >= 0)
        ::close(guardedFolder);
    guardedFolder = -1;
}

void RemoveGuardedFile()
{
    if (!guarded)
        return;
    guarded = 0;
    // Only the guarded file goes: should something else have taken its
    // name since, it stays.
    struct stat status;
    if (::fstatat(guardedFolder, guardedName, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == guardedDevice
        && status.st_ino == guardedInode)
        ::unlinkat(guardedFolder, guardedName, 0);
}

} // namespace dos::host::os
