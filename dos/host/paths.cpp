// Names cut into drive and components, the directory that a name's path
// leads to, on the host's file system and on a FAT volume, and whether that
// directory is the current one.
#include "dos/host/files.h"
#include "dos/name_field.h"

#include <fcntl.h>
#include <unistd.h>

namespace dos::host {
namespace {

// A descriptor that serves to look names up in a directory, which needs
// the right to search it, not to read it.
#ifdef O_PATH
constexpr int LookupOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int LookupOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

bool IsSeparator(char character) { return character == '\\' || character == '/'; }

} // namespace

ErrorCode ErrorFromDiskError(uint8_t diskError)
{
    return diskError == NotFatVolume ? ErrorGeneralFailure : static_cast<ErrorCode>(0x13 + diskError);
}

void Split(const char* name, SplitName& split)
{
    std::string_view rest(name);
    if (rest.size() >= 2 && rest[1] == ':') {
        split.letter = static_cast<char>(rest[0] >= 'a' && rest[0] <= 'z' ? rest[0] - 'a' + 'A' : rest[0]);
        rest.remove_prefix(2);
    }
    split.kind = KindOfDrive(split.letter);
    split.fromRoot = !rest.empty() && IsSeparator(rest[0]);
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
    Split(name, split);
    if (split.kind == DriveKind::Invalid)
        return ErrorInvalidDrive;
    return split.refused ? ErrorPathNotFound : Success;
}

void HostDirectory::Reset(int descriptor)
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = descriptor;
}

int HostDirectory::Release()
{
    int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

bool HostDirectory::IsRoot() const
{
    struct stat here;
    struct stat root;
    return ::fstat(descriptor_, &here) == 0 && ::stat("/", &root) == 0 && here.st_dev == root.st_dev
        && here.st_ino == root.st_ino;
}

int HostDirectory::OpenForListing() const { return ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

ErrorCode ResolveHostDirectory(const SplitName& split, HostDirectory& directory)
{
    directory.Reset(::open(split.fromRoot ? "/" : ".", LookupOnly));
    if (directory.Descriptor() < 0)
        return ErrorPathNotFound;
    for (int index = 0; index < split.directoryCount; ++index) {
        std::string_view component = split.directories[index];
        if (component == ".")
            continue;
        std::string name;
        if (component == "..") {
            if (directory.IsRoot())
                return ErrorPathNotFound;
            name = "..";
        } else {
            if (HasWildcards(component))
                return ErrorPathNotFound;
            HostEntry entry;
            if (FindHostEntry(directory, component, entry) != Success || entry.type != EntryType::Directory)
                return ErrorPathNotFound;
            name = std::move(entry.name);
        }
        directory.Reset(::openat(directory.Descriptor(), name.c_str(), LookupOnly));
        if (directory.Descriptor() < 0)
            return ErrorPathNotFound;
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
        if (HasWildcards(component))
            return ErrorPathNotFound;
        DosName name;
        MakeTemplate(component, name);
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
// device and inode; the current drive is always the host's C:, so a search
// on a diskette never looks through the current directory.
bool SearchesCurrentDirectory(const char* field)
{
    char name[MaxNameLength + 1];
    SplitName split;
    if (SplitField(field, name, split) != Success || split.kind != DriveKind::Host)
        return false;
    HostDirectory directory;
    if (ResolveHostDirectory(split, directory) != Success)
        return false;
    struct stat searched;
    struct stat current;
    if (::fstat(directory.Descriptor(), &searched) != 0 || ::stat(".", &current) != 0)
        return false;
    return searched.st_dev == current.st_dev && searched.st_ino == current.st_ino;
}

} // namespace dos
