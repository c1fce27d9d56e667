// Open, Create, Create New and Delete on the host: a named host entry
// opened or made as a regular file, and the DOS devices.
#include "dos/host/device_names.h"
#include "dos/host/handles.h"
#include "dos/host/lookup.h"
#include "dos/host/paths.h"
#include "dos/host/printer.h"
#include "dos/host/resolve.h"
#include "dos/host/stamps.h"

namespace dos::host {
namespace {

constexpr ErrorCode ErrorInvalidAccessCode = 0x0C;

// A file that the layer opened, in the handle table. The file is read only
// once the layer has answered, whatever order the arguments are worked out
// in.
OpenResult AddFile(ErrorCode opened, const os::File& file, OpenKind kind = OpenKind::HostFile)
{
    if (opened != Success)
        return { opened, NoHandle };
    OpenEntry entry;
    entry.kind = kind;
    entry.file = file;
    OpenResult result = AddOpenFile(entry);
    if (result.error != Success)
        os::Close(file);
    return result;
}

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
OpenResult OpenDevice(const SplitName& split, const DeviceName& device, uint8_t access, bool createNew)
{
    if (ErrorCode outcome = CheckDirectory(split); outcome != Success)
        return { outcome, NoHandle };
    if (createNew)
        return { ErrorFileExists, NoHandle };
    bool reading = access == 0;
    OpenResult opened { ErrorGeneralFailure, NoHandle };
    os::File file = os::NoFile;
    switch (device.device) {
    case Device::Null:
        opened = AddFile(os::OpenNull(reading, file), file, OpenKind::Device);
        break;
    case Device::Console:
        opened = AddFile(os::DuplicateStandard(reading ? StandardInput : StandardOutput, file), file, OpenKind::Device);
        break;
    case Device::Printer:
        if (!reading) {
            opened = AddFile(OpenPrinterDevice(file), file, OpenKind::Printer);
            break;
        }
        [[fallthrough]];
    case Device::Unmapped:
        opened = AddOpenFile({ OpenKind::Device, os::NoFile });
        break;
    }
    if (opened.error != Success)
        return opened;
    OpenEntry* entry = FindOpenFile(opened.handle);
    StampFromTime(os::Now(), entry->date, entry->time);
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
        return OpenDevice(split, *device, 2, mode == CreateMode::New);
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
        if (existing.status.type == EntryType::Directory || !existing.status.writable)
            return { ErrorAccessDenied, NoHandle };
        os::File file = os::NoFile;
        return AddFile(os::MakeFile(directory, existing.name, false, file), file);
    }
    if (lookup != ErrorFileNotFound)
        return { lookup, NoHandle };

    std::string created = NewFileName(split.final);
    if (created.empty())
        return { ErrorPathNotFound, NoHandle };
    // A new file is made only where nothing stands, symlinks included: the
    // sort's work file must never be written through a planted link.
    os::File file = os::NoFile;
    if (mode == CreateMode::New) {
        // The endings wait from here until the new file is guarded, or one
        // could end the run between the two and leave the file.
        os::HoldEndings();
        OpenResult made = AddFile(os::MakeFile(directory, created, true, file), file);
        if (made.error != Success)
            os::AllowEndings();
        return made;
    }
    return AddFile(os::MakeFile(directory, created, false, file), file);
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
    if (existing.status.type == EntryType::Directory || !existing.status.writable)
        return ErrorAccessDenied;
    if (ErrorCode outcome = os::RemoveFile(directory, existing.name); outcome != Success)
        return outcome;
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
        return OpenDevice(split, *device, accessMode, false);

    if (split.kind == DriveKind::Diskette) {
        if (accessMode != 0)
            return { ErrorAccessDenied, NoHandle };
        FatVolume volume;
        if (uint8_t outcome = volume.Open(split.letter); outcome != disk_error::None)
            return { ErrorFromDiskError(outcome), NoHandle };
        uint16_t cluster;
        if (ErrorCode outcome = ResolveVolumeDirectory(volume, split, cluster); outcome != Success)
            return { outcome, NoHandle };
        DosName wanted;
        if (!ReadDosComponent(split.final, wanted) || HasWildcards(split.final))
            return { ErrorFileNotFound, NoHandle };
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
    if (existing.status.type == EntryType::Directory)
        return { ErrorAccessDenied, NoHandle };
    // The owner's write permission is the read-only attribute; DOS refuses
    // to open a read-only file for writing, whoever asks.
    if (accessMode != 0 && !existing.status.writable)
        return { ErrorAccessDenied, NoHandle };
    os::File file = os::NoFile;
    return AddFile(os::OpenFile(directory, existing.name, accessMode, file), file);
}

OpenResult CreateFile(const char* field) { return CreateWith(field, CreateMode::Replace); }

OpenResult CreateNewFile(const char* field) { return CreateWith(field, CreateMode::New); }

} // namespace dos
