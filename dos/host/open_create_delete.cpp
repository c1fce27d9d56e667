// Open, Create, Create New and Delete on the host: a named host entry
// opened or made as a regular file, and the DOS devices.
#include "dos/host/files.h"
#include "dos/host/host.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace dos::host {
namespace {

constexpr ErrorCode ErrorInvalidAccessCode = 0x0C;

// Opens a name in a host directory (or, with AT_FDCWD, a host path) without
// blocking and without taking a terminal, then accepts it only as a regular
// file (or, for NUL, the null device).
OpenResult OpenHostPath(int directory, const char* name, int flags, mode_t mode, bool deviceWanted)
{
    int descriptor = ::openat(directory, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor < 0)
        return { ErrorFromErrno(errno), NoHandle };
    struct stat status;
    bool accepted
        = ::fstat(descriptor, &status) == 0 && (deviceWanted ? S_ISCHR(status.st_mode) : S_ISREG(status.st_mode));
    if (!accepted) {
        ::close(descriptor);
        return { ErrorAccessDenied, NoHandle };
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    OpenEntry entry;
    entry.kind = OpenKind::HostFile;
    entry.descriptor = descriptor;
    OpenResult result = AddOpenFile(entry);
    if (result.error != Success)
        ::close(descriptor);
    return result;
}

int FlagsOfAccess(uint8_t accessMode) { return accessMode == 0 ? O_RDONLY : accessMode == 1 ? O_WRONLY : O_RDWR; }

// The host name under which a new file is made: the component itself when
// it is a valid 8.3 name, else its 8.3 form as DOS would cut it. Empty when
// the component cannot name a DOS file.
std::string NewFileName(std::string_view component)
{
    DosName name;
    if (ValidDosName(component, name))
        return std::string(component);
    if (!CouldBeDosName(component) || HasWildcards(component))
        return {};
    MakeTemplate(component, name);
    char text[13];
    FormatDosName(name, text);
    return ValidDosName(text, name) ? std::string(text) : std::string {};
}

// Opens the device that a name stands for, in a directory that exists.
// Every device always exists, so Create New fails on each; Open and Create
// give a handle whose stamp is the moment of the opening, as a DOS kernel
// gives a device's. Reading the printer gives nothing, so only a handle for
// writing goes to the printer services.
OpenResult OpenDevice(const SplitName& split, const DeviceName& device, int flags, bool createNew)
{
    if (ErrorCode outcome = CheckDirectory(split); outcome != Success)
        return { outcome, NoHandle };
    if (createNew)
        return { ErrorFileExists, NoHandle };
    bool reading = (flags & O_ACCMODE) == O_RDONLY;
    OpenResult opened { ErrorGeneralFailure, NoHandle };
    switch (device.device) {
    case Device::Null:
        opened = OpenHostPath(AT_FDCWD, "/dev/null", flags, 0, true);
        break;
    case Device::Console: {
        int descriptor = ::fcntl(reading ? StandardInput : StandardOutput, F_DUPFD_CLOEXEC, 0);
        if (descriptor < 0)
            return { ErrorFromErrno(errno), NoHandle };
        opened = AddOpenFile({ OpenKind::Device, descriptor });
        if (opened.error != Success)
            ::close(descriptor);
        break;
    }
    case Device::Printer:
        if (!reading) {
            opened = OpenPrinter(false);
            break;
        }
        [[fallthrough]];
    case Device::Unmapped:
        opened = AddOpenFile({ OpenKind::Device, -1 });
        break;
    }
    if (opened.error != Success)
        return opened;
    OpenEntry* entry = FindOpenFile(opened.handle);
    if (entry->kind == OpenKind::HostFile)
        entry->kind = OpenKind::Device;
    StampFromTime(std::time(nullptr), entry->date, entry->time);
    return opened;
}

enum class CreateMode : uint8_t { Replace, New };

OpenResult CreateWith(const char* field, CreateMode mode)
{
    char name[MaxNameLength + 1];
    SplitName split;
    if (ErrorCode outcome = SplitField(field, name, split); outcome != Success)
        return { outcome, NoHandle };
    if (const DeviceName* device = DeviceNamed(split.final))
        return OpenDevice(split, *device, O_RDWR, mode == CreateMode::New);
    if (split.kind == DriveKind::Diskette)
        return { ErrorAccessDenied, NoHandle };

    HostDirectory directory;
    if (ErrorCode outcome = ResolveHostDirectory(split, directory); outcome != Success)
        return { outcome, NoHandle };
    if (split.final.empty() || HasWildcards(split.final))
        return { ErrorPathNotFound, NoHandle };

    HostEntry existing;
    ErrorCode lookup = FindHostEntry(directory, split.final, existing);
    if (lookup == Success) {
        if (mode == CreateMode::New)
            return { ErrorFileExists, NoHandle };
        if (existing.type == EntryType::Directory || !(existing.status.st_mode & S_IWUSR))
            return { ErrorAccessDenied, NoHandle };
        return OpenHostPath(directory.Descriptor(), existing.name.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW, 0, false);
    }
    if (lookup != ErrorFileNotFound)
        return { lookup, NoHandle };

    std::string created = NewFileName(split.final);
    if (created.empty())
        return { ErrorPathNotFound, NoHandle };
    // A new file is made only where nothing stands, symlinks included: the
    // sort's work file must never be written through a planted link.
    if (mode == CreateMode::New) {
        // The ending signals wait from here until the new file is guarded,
        // or one could end the run between the two and leave the file.
        HoldEndingSignals();
        OpenResult made = OpenHostPath(
            directory.Descriptor(), created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, false);
        if (made.error != Success)
            LetEndingSignalsIn();
        return made;
    }
    return OpenHostPath(directory.Descriptor(), created.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666, false);
}

} // namespace
} // namespace dos::host

namespace dos {
using namespace host;

ErrorCode DeleteFile(const char* field)
{
    char name[MaxNameLength + 1];
    SplitName split;
    if (ErrorCode outcome = SplitField(field, name, split); outcome != Success)
        return outcome;
    if (DeviceNamed(split.final) || split.kind == DriveKind::Diskette)
        return ErrorAccessDenied;
    HostDirectory directory;
    HostEntry existing;
    if (ErrorCode outcome = FindNamedHostEntry(split, directory, existing); outcome != Success)
        return outcome;
    // DOS deletes neither directories nor read-only files.
    if (existing.type == EntryType::Directory || !(existing.status.st_mode & S_IWUSR))
        return ErrorAccessDenied;
    if (::unlinkat(directory.Descriptor(), existing.name.c_str(), 0) != 0)
        return ErrorFromErrno(errno);
    HideUncoveredSpellings(directory, split.final);
    return Success;
}

OpenResult OpenFile(const char* field, uint8_t accessMode)
{
    char name[MaxNameLength + 1];
    SplitName split;
    ErrorCode splitOutcome = SplitField(field, name, split);
    if (splitOutcome == ErrorPathNotFound)
        return { splitOutcome, NoHandle };
    accessMode &= 0x07; // the sharing bits above do not matter here
    if (accessMode > 2)
        return { ErrorInvalidAccessCode, NoHandle };
    if (splitOutcome != Success)
        return { splitOutcome, NoHandle };
    if (const DeviceName* device = DeviceNamed(split.final))
        return OpenDevice(split, *device, FlagsOfAccess(accessMode), false);

    if (split.kind == DriveKind::Diskette) {
        if (accessMode != 0)
            return { ErrorAccessDenied, NoHandle };
        FatVolume volume;
        if (uint8_t outcome = volume.Open(split.letter); outcome != disk_error::None)
            return { ErrorFromDiskError(outcome), NoHandle };
        uint16_t cluster;
        if (ErrorCode outcome = ResolveVolumeDirectory(volume, split, cluster); outcome != Success)
            return { outcome, NoHandle };
        if (split.final.empty() || HasWildcards(split.final))
            return { ErrorFileNotFound, NoHandle };
        DosName wanted;
        MakeTemplate(split.final, wanted);
        DirectoryEntry entry;
        bool found;
        if (uint8_t outcome = volume.FindEntry(cluster, wanted, entry, found); outcome != disk_error::None)
            return { ErrorFromDiskError(outcome), NoHandle };
        if (!found)
            return { ErrorFileNotFound, NoHandle };
        if (entry.attribute & attribute::Directory)
            return { ErrorAccessDenied, NoHandle };
        OpenEntry opened;
        opened.kind = OpenKind::VolumeFile;
        opened.date = entry.date;
        opened.time = entry.time;
        return AddOpenFile(opened);
    }

    HostDirectory directory;
    HostEntry existing;
    if (ErrorCode outcome = FindNamedHostEntry(split, directory, existing); outcome != Success)
        return { outcome, NoHandle };
    if (existing.type == EntryType::Directory)
        return { ErrorAccessDenied, NoHandle };
    // The owner's write permission is the read-only attribute; DOS refuses
    // to open a read-only file for writing, whoever asks.
    if (accessMode != 0 && !(existing.status.st_mode & S_IWUSR))
        return { ErrorAccessDenied, NoHandle };
    return OpenHostPath(directory.Descriptor(), existing.name.c_str(), FlagsOfAccess(accessMode), 0, false);
}

OpenResult CreateFile(const char* field) { return CreateWith(field, CreateMode::Replace); }

OpenResult CreateNewFile(const char* field) { return CreateWith(field, CreateMode::New); }

} // namespace dos
