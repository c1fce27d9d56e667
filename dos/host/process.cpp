// The process, console and handle services on a POSIX host.
#include "dos/host/host.h"
#include "dos/services.h"
#include "frame/frame.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef BATCHLEVEL_HOST_WORK_AREA
#define BATCHLEVEL_HOST_WORK_AREA (4u << 20)
#endif

namespace dos::host {
namespace {

// DOS keeps at most 126 characters of command tail, then the CR.
constexpr int LongestTail = 126;
constexpr int FirstFreeHandle = 5;
constexpr int HandleLimit = 20;
constexpr ErrorCode WriteFault = 0x1D;

char tailText[LongestTail + 1] = { '\r' };
uint8_t tailCount = 0;

OpenEntry openFiles[HandleLimit];
bool handleInUse[HandleLimit];

int DescriptorOf(Handle handle)
{
    if (handle < FirstFreeHandle)
        return handle <= StandardError ? handle : -1;
    auto* entry = FindOpenFile(handle);
    return entry ? entry->descriptor : -1;
}

} // namespace

void SetArguments(int argc, char** argv)
{
    // DOS hands over what followed the program name, which as a rule starts
    // with the blank in front of the first argument.
    // A DOS command line ends at its CR, so a CR inside an argument ends the
    // tail there, as if the line had been typed up to it.
    int length = 0;
    bool ended = false;
    for (int index = 1; index < argc && !ended; ++index) {
        const char* argument = argv[index];
        if (length < LongestTail)
            tailText[length++] = ' ';
        for (; *argument != '\0' && length < LongestTail; ++argument) {
            if (*argument == '\r') {
                ended = true;
                break;
            }
            tailText[length++] = *argument;
        }
    }
    tailText[length] = '\r';
    tailCount = static_cast<uint8_t>(length);
}

void IgnoreBrokenPipes()
{
    // A program that writes into "| head -1" goes on to its own end and
    // exit status, as its lines are written without a result.
    struct sigaction ignoring { };
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    ::sigaction(SIGPIPE, &ignoring, nullptr);
}

ErrorCode ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return Success;
    case ENOENT:
        return ErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return ErrorAccessDenied;
    case EMFILE:
    case ENFILE:
        return 0x04; // too many open files
    case EBADF:
        return ErrorInvalidHandle;
    case ENOMEM:
        return ErrorInsufficientMemory;
    case EEXIST:
        return ErrorFileExists;
    case ENOSPC:
    case EDQUOT:
        return 0x27; // disk full
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return ErrorDriveNotReady;
    default:
        return ErrorGeneralFailure;
    }
}

OpenResult AddOpenFile(const OpenEntry& entry)
{
    for (int handle = FirstFreeHandle; handle < HandleLimit; ++handle) {
        if (!handleInUse[handle]) {
            handleInUse[handle] = true;
            openFiles[handle] = entry;
            return { Success, static_cast<Handle>(handle) };
        }
    }
    return { 0x04, NoHandle };
}

OpenEntry* FindOpenFile(Handle handle)
{
    if (handle < FirstFreeHandle || handle >= HandleLimit || !handleInUse[handle])
        return nullptr;
    return &openFiles[handle];
}

} // namespace dos::host

namespace dos {
using namespace host;

DosVersion GetDosVersion() { return { 5, 0 }; }

RawTail GetCommandTail() { return { tailCount, tailText }; }

WorkArea GetWorkArea()
{
    static uint8_t area[BATCHLEVEL_HOST_WORK_AREA];
    // The platform may give less, as a machine with less memory would: the
    // environment variable of the same name asks for a smaller area, so that
    // a test makes the sort use its work file with a handful of names.
    uint32_t size = sizeof area;
    if (const char* smaller = std::getenv("BATCHLEVEL_HOST_WORK_AREA")) {
        unsigned long bytes = std::strtoul(smaller, nullptr, 10);
        if (bytes < size)
            size = static_cast<uint32_t>(bytes);
    }
    return { area, size };
}

void TerminateWithReturnCode(uint8_t code)
{
    FlushStandardOutput();
    std::exit(code);
}

void CloseAllFiles()
{
    for (int handle = 0; handle < HandleLimit; ++handle)
        if (FindOpenFile(static_cast<Handle>(handle)))
            CloseFile(static_cast<Handle>(handle));
}

// A pending Ctrl-C reaches a host program as SIGINT, which ends it.
void CheckStandardInputStatus() { }

DeviceInformation GetDeviceInformation(Handle handle)
{
    int descriptor = DescriptorOf(handle);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
        return { ErrorInvalidHandle, 0 };
    constexpr uint16_t CharacterDevice = 0x80;
    constexpr uint16_t ConsoleInput = 0x01;
    constexpr uint16_t ConsoleOutput = 0x02;
    constexpr uint16_t DriveC = 2;
    if (isatty(descriptor))
        return { Success, CharacterDevice | ConsoleInput | ConsoleOutput };
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        return { Success, CharacterDevice };
    return { Success, DriveC };
}

TransferResult Write(Handle handle, const void* bytes, uint16_t count)
{
    if (handle == StandardOutput && GatherStandardOutput(bytes, count))
        return { Success, count };
    if (auto* entry = FindOpenFile(handle); !entry || entry->kind != OpenKind::HostFile)
        FlushStandardOutput(); // what shows beside standard output keeps its order
    if (auto* entry = FindOpenFile(handle); entry && entry->kind == OpenKind::Printer)
        return WriteToPrinter(entry->descriptor, bytes, count);
    else if (entry && entry->kind == OpenKind::Device && entry->descriptor < 0)
        return { WriteFault, 0 }; // a device with nothing behind it takes nothing
    int descriptor = DescriptorOf(handle);
    if (descriptor < 0)
        return { ErrorInvalidHandle, 0 };
    // A DOS write takes every byte or fails: a descriptor left non-blocking
    // by whoever shares it is waited for.
    size_t written = WriteWaitingForRoom(descriptor, bytes, count);
    if (written == 0 && count > 0)
        return { ErrorFromErrno(errno), 0 };
    return { Success, static_cast<uint16_t>(written) };
}

TransferResult Read(Handle handle, void* bytes, uint16_t count)
{
    if (handle < FirstFreeHandle)
        FlushStandardOutput();
    if (auto* entry = FindOpenFile(handle); entry && entry->kind == OpenKind::Device && entry->descriptor < 0)
        return { Success, 0 }; // and gives nothing
    int descriptor = DescriptorOf(handle);
    if (descriptor < 0)
        return { ErrorInvalidHandle, 0 };
    ssize_t got;
    do
        got = ::read(descriptor, bytes, count);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return { ErrorFromErrno(errno), 0 };
    return { Success, static_cast<uint16_t>(got) };
}

SeekResult Seek(Handle handle, int32_t offset, SeekOrigin origin)
{
    int descriptor = DescriptorOf(handle);
    if (descriptor < 0)
        return { ErrorInvalidHandle, 0 };
    int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(descriptor, offset, whence);
    if (position < 0)
        return { ErrorFromErrno(errno), 0 };
    return { Success, static_cast<uint32_t>(position) };
}

ErrorCode CloseFile(Handle handle)
{
    auto* entry = FindOpenFile(handle);
    if (!entry)
        return ErrorInvalidHandle;
    // A file made by Create New and closed unguarded lets the ending
    // signals in as a guard would.
    LetEndingSignalsIn();
    int result = entry->descriptor >= 0 ? ::close(entry->descriptor) : 0;
    handleInUse[handle] = false;
    *entry = OpenEntry {};
    return result == 0 ? Success : ErrorFromErrno(errno);
}

} // namespace dos
