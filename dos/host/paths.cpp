// Names cut into drive and components, the directory that a name's path
// leads to, on the host's file system and on a FAT volume, and whether that
// directory is the current one.
#include "dos/host/paths.h"

#include "dos/host/lookup.h"
#include "dos/name_field.h"

#include <vector>

namespace dos::host {
namespace {

bool IsSeparator(char character) { return character == '\\' || character == '/'; }

} // namespace

ErrorCode ErrorFromDiskError(uint8_t diskError)
{
    return diskError == NotFatVolume ? ErrorGeneralFailure : static_cast<ErrorCode>(0x13 + diskError);
}

void Split(const char* name, SplitName& split)
{
    std::string_view rest(name);
    split.letter = CurrentDriveLetter();
    if (rest.size() >= 2 && rest[1] == ':') {
        split.letter = static_cast<char>(rest[0] >= 'a' && rest[0] <= 'z' ? rest[0] - 'a' + 'A' : rest[0]);
        rest.remove_prefix(2);
    }
    split.kind = KindOfDrive(split.letter);
    split.fromRoot = !rest.empty() && IsSeparator(rest[0]);
    // Two separators in front of the path, after the drive or without one,
    // start a network name (\\MACHINE\SHARE) that DOS hands to a network
    // redirector; these machines have none, so the name names nothing.
    // Further on, a run of separators counts as one, as every DOS reads it.
    split.refused = split.fromRoot && rest.size() >= 2 && IsSeparator(rest[1]);
    size_t start = 0;
    for (size_t position = 0; position <= rest.size(); ++position) {
        if (position < rest.size() && !IsSeparator(rest[position]))
            continue;
        std::string_view piece = rest.substr(start, position - start);
        start = position + 1;
        split.refused = split.refused || DosRefusesComponent(piece);
        if (position == rest.size())
            split.final = piece;
        else if (!piece.empty())
            split.directories[split.directoryCount++] = piece;
    }
}

ErrorCode SplitField(const char* field, char (&name)[MaxNameLength + 1], SplitName& split)
{
    if (!CopyNameField(field, name))
        return ErrorPathNotFound;
    // A blank that the name tail kept as the name's own is a blank of the
    // name again.
    for (char& byte : name)
        if (byte == NameBlank)
            byte = ' ';
    Split(name, split);
    if (split.kind == DriveKind::Invalid)
        return ErrorInvalidDrive;
    return split.refused ? ErrorPathNotFound : Success;
}

ErrorCode ResolveHostDirectory(const SplitName& split, HostDirectory& directory)
{
    ErrorCode opened
        = split.fromRoot ? os::OpenRoot(split.letter, directory) : os::OpenCurrent(split.letter, directory);
    if (opened != Success)
        return opened == ErrorDriveNotReady ? opened : ErrorPathNotFound;
    // A ".." goes back to the directory that the walk came down from, as
    // the path reads: DOS knows no links, so on DOS the two are the same
    // directory, and "LINK\.." on the host is where LINK stands on every
    // system, whatever LINK leads to. Only above the walk's start is the
    // system asked for a parent.
    std::vector<HostDirectory> walked;
    for (int index = 0; index < split.directoryCount; ++index) {
        std::string_view component = split.directories[index];
        if (component == ".")
            continue;
        if (component == "..") {
            if (!walked.empty()) {
                directory = std::move(walked.back());
                walked.pop_back();
                continue;
            }
            if (os::IsRoot(directory))
                return ErrorPathNotFound;
            HostDirectory parent;
            if (os::OpenSubdirectory(directory, "..", parent) != Success)
                return ErrorPathNotFound;
            directory = std::move(parent);
            continue;
        }
        if (HasWildcards(component))
            return ErrorPathNotFound;
        HostEntry entry;
        if (FindHostEntry(directory, component, entry) != Success || entry.status.type != EntryType::Directory)
            return ErrorPathNotFound;
        HostDirectory child;
        if (os::OpenSubdirectory(directory, entry.name, child) != Success)
            return ErrorPathNotFound;
        walked.push_back(std::move(directory));
        directory = std::move(child);
    }
    return Success;
}

ErrorCode ResolveVolumeDirectory(const FatVolume& volume, const SplitName& split, uint16_t& cluster)
{
    cluster = 0;
    for (int index = 0; index < split.directoryCount; ++index) {
        std::string_view component = split.directories[index];
        if (component == ".")
            continue;
        if (component == ".." && cluster == 0)
            return ErrorPathNotFound;
        DosName name;
        if (!ReadDosComponent(component, name) || HasWildcards(component))
            return ErrorPathNotFound;
        DirectoryEntry entry;
        bool found;
        if (uint8_t outcome = volume.FindEntry(cluster, name, entry, found); outcome != disk_error::None)
            return ErrorFromDiskError(outcome);
        if (!found || !(entry.attribute & attribute::Directory))
            return ErrorPathNotFound;
        cluster = entry.firstCluster;
    }
    return Success;
}

ErrorCode CheckDirectory(const SplitName& split)
{
    if (split.kind == DriveKind::Host) {
        HostDirectory directory;
        return ResolveHostDirectory(split, directory);
    }
    FatVolume volume;
    if (uint8_t outcome = volume.Open(split.letter); outcome != disk_error::None)
        return ErrorFromDiskError(outcome);
    uint16_t cluster;
    return ResolveVolumeDirectory(volume, split, cluster);
}

} // namespace dos::host

namespace dos {
using namespace host;

// Two spellings name the same host directory when they lead to the same
// entry of the machine; the current drive is always one of the system's,
// so a search on a diskette never looks through the current directory.
bool SearchesCurrentDirectory(const char* field)
{
    char name[MaxNameLength + 1];
    SplitName split;
    if (SplitField(field, name, split) != Success || split.kind != DriveKind::Host)
        return false;
    HostDirectory directory;
    HostDirectory current;
    if (ResolveHostDirectory(split, directory) != Success || os::OpenCurrent(os::CurrentDrive(), current) != Success)
        return false;
    os::EntryStatus searched;
    os::EntryStatus here;
    if (os::StatusOfDirectory(directory, searched) != Success || os::StatusOfDirectory(current, here) != Success)
        return false;
    return searched.identity[0] == here.identity[0] && searched.identity[1] == here.identity[1];
}

} // namespace dos
