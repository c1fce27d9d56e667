// Endings on a POSIX host: every signal whose default action ends the
// process is caught. The first is handed to the ending handler on the run's
// own thread, with every ending signal blocked there, so the run stands
// still by itself and stopping and resuming it needs nothing. A thread of
// the layer's own, the keeper, keeps the bound: it needs nothing of the
// run's thread, so a run that the system holds in a call (a create on a
// slow file system, a write to a reader that never reads) still ends in
// time. While a work file is made, the run's thread blocks the endings and
// the keeper takes them instead. A guarded or made file goes by its name
// in its folder's descriptor, only while that name still leads to the very
// file that was made.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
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

// The keeper calls little, but a sanitizer's interceptors want room.
constexpr size_t KeeperStack = 256 * 1024;
// How long an ending that finds another one removing the file waits for
// that removal before it ends the run: far less than the quarter second
// that the bound leaves the system, and far more than an unlink takes.
constexpr long RemovalWaitMilliseconds = 100;

// The ending signals: one that the parent chose to ignore stays ignored to
// the end, and one that the runtime handles keeps its handler.
sigset_t endingSet;
sigset_t maskBeforeHold;
bool held = false;

EndingHandler handler = nullptr;
unsigned boundMilliseconds = 0;
pthread_t runThread;

// The first ending, set once by an exchange, and the moment it came; the
// bound runs from then. boundStarted is set once the moment is stored.
std::atomic<int> firstEnding { 0 };
timespec endingCame {};
std::atomic<bool> boundStarted { false };
// Set when the keeper took the first ending while the run was making a
// work file: the run hands it to the handler once the file is guarded.
std::atomic<bool> waitsForRun { false };

// The keeper's wake-up, posted by the run and by an ending (sem_post is
// async-signal-safe), and its answer to the end of a hold. A hold is on
// while holdGeneration is odd; keeperGeneration is the last one that the
// keeper's signal mask follows.
bool keeperRuns = false;
pid_t keeperProcess = 0;
sem_t wake;
sem_t maskFollows;
std::atomic<unsigned> holdGeneration { 0 };
std::atomic<unsigned> keeperGeneration { 0 };

// A handler may make async-signal-safe calls only, so everything needed to
// remove a file is made ready before it is published: a descriptor of its
// folder, its host name there and the identity of the file behind it. The
// folder goes by its descriptor, so that no path length limits the guard.
// Two records: the file that MakeFile made while the endings are held,
// until the hold ends, and the guarded one. Whoever takes a record by its
// exchange removes that file, once.
struct Record {
    int folder = -1;
    char name[NAME_MAX + 1];
    dev_t device = 0;
    ino_t inode = 0;
};
Record madeStore;
Record guardedStore;
// Once an ending has taken a record, the slot holds Closed for the rest of
// the run: nothing is published there any more, so that a run that goes on
// beside the ending (on another thread) cannot name a file after the
// ending looked.
Record closedMark;
Record* const Closed = &closedMark;
std::atomic<Record*> made { nullptr };
std::atomic<Record*> guarded { nullptr };
// The count of endings removing a file right now, and of the run's calls
// that give a made file its name: the run must not end under them.
std::atomic<int> removing { 0 };

bool OnRunThread() { return pthread_equal(pthread_self(), runThread) != 0; }

void Pause(long milliseconds)
{
    timespec pause { 0, milliseconds * 1000000 };
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

bool FillRecord(Record& record, int at, std::string_view name, const struct stat& file)
{
    if (name.size() >= sizeof record.name)
        return false;
    std::memcpy(record.name, name.data(), name.size());
    record.name[name.size()] = '\0';
    record.folder = ::fcntl(at, F_DUPFD_CLOEXEC, 0);
    record.device = file.st_dev;
    record.inode = file.st_ino;
    return record.folder >= 0;
}

void Withdraw(std::atomic<Record*>& slot)
{
    Record* record = slot.load();
    while (record != nullptr && record != Closed && !slot.compare_exchange_weak(record, nullptr)) { }
    if (record != nullptr && record != Closed) {
        ::close(record->folder);
        record->folder = -1;
    }
}

// false when an ending has closed the slot; the record is withdrawn then.
bool Publish(std::atomic<Record*>& slot, Record& record)
{
    Record* none = nullptr;
    if (slot.compare_exchange_strong(none, &record))
        return true;
    ::close(record.folder);
    record.folder = -1;
    return false;
}

// Removes the file of a record that an ending took; only that file goes:
// should something else have taken its name since, it stays.
void RemoveRecorded(std::atomic<Record*>& slot)
{
    Record* record = slot.exchange(Closed);
    if (record == nullptr || record == Closed)
        return;
    removing.fetch_add(1);
    struct stat status;
    if (::fstatat(record->folder, record->name, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == record->device
        && status.st_ino == record->inode)
        ::unlinkat(record->folder, record->name, 0);
    removing.fetch_sub(1);
}

// Sets the action and reads the one it replaced, in one call.
bool SetAction(int signal, void (*action)(int), struct sigaction* before = nullptr)
{
    struct sigaction setting { };
    setting.sa_handler = action;
    setting.sa_mask = endingSet;
    // No SA_RESTART: a write of standard output that the signal interrupts
    // must return, so that its writer can end the run.
    setting.sa_flags = 0;
    return ::sigaction(signal, &setting, before) == 0;
}

// Catches a signal that is at its default action. The handler is set and
// the action it replaced read in one call, and put back should it not have
// been the default. The caller blocks the endings meanwhile, so none can
// come in on a handler that is put back: an ignored signal that came stays
// ignored, as setting SIG_IGN drops it, and one of the runtime's own comes
// to the runtime's handler once the endings are let in.
void CatchAtDefault(int signal, void (*action)(int))
{
    struct sigaction before { };
    if (SetAction(signal, action, &before) && before.sa_handler != SIG_DFL)
        ::sigaction(signal, &before, nullptr);
}

// Every caught ending comes here, on the run's thread or, while a work
// file is made, on the keeper's.
void OnEnding(int signal)
{
    int none = 0;
    if (!firstEnding.compare_exchange_strong(none, signal)) {
        // A further ending. On the run's thread it comes in only once the
        // first one's handler has removed the guarded file; on the keeper's,
        // while the run makes its work file, it removes that file itself.
        RemoveGuardedFile();
        EndAsInterrupted(signal);
    }
    ::clock_gettime(CLOCK_MONOTONIC, &endingCame);
    boundStarted.store(true);
    if (keeperRuns)
        ::sem_post(&wake);
    if (!OnRunThread()) {
        // The run is making its work file; it takes the ending once the
        // file is guarded, and the keeper ends the run at the bound should
        // the making last that long.
        waitsForRun.store(true);
        return;
    }
    handler(signal);
}

timespec BoundDeadline()
{
    timespec deadline = endingCame;
    deadline.tv_sec += boundMilliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(boundMilliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
    }
    return deadline;
}

// The keeper: its signal mask follows the holds, letting the endings in
// while the run blocks them, and from the first ending on it ends the run at
// the bound, whatever the run's thread waits for then.
void* Keep(void*)
{
    for (;;) {
        unsigned generation = holdGeneration.load();
        if (generation != keeperGeneration.load()) {
            ::pthread_sigmask(generation % 2 ? SIG_UNBLOCK : SIG_BLOCK, &endingSet, nullptr);
            keeperGeneration.store(generation);
            ::sem_post(&maskFollows);
        }
        if (!boundStarted.load()) {
            ::sem_wait(&wake);
            continue;
        }
        timespec deadline = BoundDeadline();
        if (::sem_clockwait(&wake, CLOCK_MONOTONIC, &deadline) != 0 && errno == ETIMEDOUT) {
            // No ending may come in on the keeper while it removes the file.
            ::pthread_sigmask(SIG_BLOCK, &endingSet, nullptr);
            RemoveGuardedFile();
            EndAsInterrupted(firstEnding.load());
        }
    }
}

void StartKeeper()
{
    if (::sem_init(&wake, 0, 0) != 0 || ::sem_init(&maskFollows, 0, 0) != 0)
        return;
    // Made with every ending blocked, which the keeper keeps so but for the
    // holds.
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &endingSet, &before);
    pthread_attr_t attributes;
    pthread_t keeper;
    bool made = ::pthread_attr_init(&attributes) == 0;
    if (made) {
        ::pthread_attr_setstacksize(&attributes, KeeperStack);
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        made = ::pthread_create(&keeper, &attributes, Keep, nullptr) == 0;
        ::pthread_attr_destroy(&attributes);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    keeperRuns = made;
}

} // namespace

void CatchEndings(EndingHandler ending, unsigned milliseconds)
{
    handler = ending;
    boundMilliseconds = milliseconds;
    runThread = ::pthread_self();
    // A program that writes into "| head -1" goes on to its own end and
    // exit status, as its lines are written without a result.
    SetAction(SIGPIPE, SIG_IGN);

    // SIGRTMIN and SIGRTMAX are calls of the C library, asked once.
    const int firstRealTime = SIGRTMIN;
    const int lastRealTime = SIGRTMAX;
    sigemptyset(&endingSet);
    for (int signal : EndingSignals)
        sigaddset(&endingSet, signal);
    for (int signal = firstRealTime; signal <= lastRealTime; ++signal)
        sigaddset(&endingSet, signal);
    // Once in a process; a child made by fork has no keeper of its own.
    if (keeperProcess != ::getpid()) {
        keeperProcess = ::getpid();
        StartKeeper();
    }

    // Only a signal at its default action is caught: one that the parent
    // chose to ignore, as a shell does for a program run in the background,
    // stays ignored, and one that the runtime handles (a sanitizer's report
    // of a fault) keeps its handler. An ending that comes while the handlers
    // are set waits, and comes in once they all are.
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &endingSet, &before);
    for (int signal : EndingSignals)
        CatchAtDefault(signal, OnEnding);
    for (int signal = firstRealTime; signal <= lastRealTime; ++signal)
        CatchAtDefault(signal, OnEnding);
    // Past a file-size limit, a write fails instead of ending the run: the
    // program sees the failure as DOS would see a full disk, and ends as it
    // does then, its work file removed.
    CatchAtDefault(SIGXFSZ, SIG_IGN);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The handler's return lets the run go on where the signal found it.
void ResumeRun() { }

void AdmitFurtherEndings()
{
    // The handler runs with every ending blocked; from here on a further
    // one comes in, on the run's thread, and ends the run.
    ::pthread_sigmask(SIG_UNBLOCK, &endingSet, nullptr);
}

void EndAsInterrupted(int signal)
{
    // No ending may end the run while another removes the file.
    for (long waited = 0; removing.load() > 0 && waited < RemovalWaitMilliseconds; ++waited)
        Pause(1);
    // Raised again with the default action and not blocked, it ends the
    // process here, and the parent sees the signal as the cause.
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void HoldEndings()
{
    if (held)
        return;
    ::pthread_sigmask(SIG_BLOCK, &endingSet, &maskBeforeHold);
    held = true;
    // The keeper takes the endings meanwhile, so that the bound runs even
    // while the system holds the run in the create.
    if (keeperRuns) {
        holdGeneration.fetch_add(1);
        ::sem_post(&wake);
    }
}

void AllowEndings()
{
    if (!held)
        return;
    held = false;
    if (keeperRuns) {
        // The keeper blocks the endings again before the run lets them in,
        // so that none comes to it that the run would not take.
        unsigned generation = holdGeneration.fetch_add(1) + 1;
        ::sem_post(&wake);
        while (keeperGeneration.load() != generation)
            ::sem_wait(&maskFollows);
    }
    // The made file is guarded by now, or not to be guarded.
    Withdraw(made);
    // An ending that came meanwhile is handled here, the file guarded: one
    // that the keeper took, then one that waits for the run's thread.
    if (waitsForRun.exchange(false))
        handler(firstEnding.load());
    ::pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

bool GuardFile(const Directory& directory, std::string_view name, File file)
{
    ReleaseFile();
    struct stat opened;
    if (::fstat(posix::DescriptorOf(file), &opened) != 0)
        return false;
    Record& record = guardedStore;
    int at = posix::DescriptorOf(directory);
    if (!FillRecord(record, at, name, opened))
        return false;
    // The name must lead to the very file that is open, or there is nothing
    // that the handler could safely remove by it.
    struct stat named;
    if (::fstatat(at, record.name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev
        || named.st_ino != opened.st_ino) {
        ::close(record.folder);
        record.folder = -1;
        return false;
    }
    return Publish(guarded, record);
}

void ReleaseFile() { Withdraw(guarded); }

void RemoveGuardedFile()
{
    RemoveRecorded(guarded);
    RemoveRecorded(made);
}

} // namespace dos::host::os

namespace dos::host {

bool posix::StartNaming()
{
    os::removing.fetch_add(1);
    if (os::made.load() != os::Closed)
        return true;
    os::removing.fetch_sub(1);
    return false;
}

void posix::NoteMadeFile(int at, std::string_view name, int descriptor)
{
    struct stat opened;
    os::Withdraw(os::made);
    // A file that cannot be noted is made unnoted, as one on a system that
    // the layer cannot guard it on.
    if (os::held && ::fstat(descriptor, &opened) == 0 && os::FillRecord(os::madeStore, at, name, opened))
        os::Publish(os::made, os::madeStore);
}

void posix::EndNaming(int at, std::string_view name, int descriptor, bool named)
{
    // An ending that took the note, or closed the slot before it, may have
    // looked for the name before the call gave it: the file goes here then.
    struct stat opened;
    if (named && os::made.load() == os::Closed && ::fstat(descriptor, &opened) == 0) {
        os::Record record;
        if (os::FillRecord(record, at, name, opened)) {
            struct stat status;
            if (::fstatat(record.folder, record.name, &status, AT_SYMLINK_NOFOLLOW) == 0
                && status.st_dev == record.device && status.st_ino == record.inode)
                ::unlinkat(record.folder, record.name, 0);
            ::close(record.folder);
        }
    }
    os::removing.fetch_sub(1);
}

void posix::ForgetMadeFile() { os::Withdraw(os::made); }

} // namespace dos::host
