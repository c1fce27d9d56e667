// The file and directory services on a POSIX host. Drive C: is the host's
// own file system; A: and B: are FAT volumes, read through fat_volume.h.
// Host names are shown to DOS through names.h.
#include "dos/host/drives.h"
#include "dos/host/fat_volume.h"
#include "dos/host/host.h"
#include "dos/host/names.h"
#include "dos/name_field.h"
#include "dos/services.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace dos::host {
namespace {

constexpr uint8_t SelectingBits = attribute::Hidden | attribute::System | attribute::Directory | attribute::VolumeLabel;
constexpr ErrorCode ErrorInvalidAccessCode = 0x0C;

// DOS reports a critical error that the handler failed as the extended
// error 13h above the error byte: not ready (02h) becomes 15h.
ErrorCode ErrorFromDiskError(uint8_t diskError)
{
    return diskError == NotFatVolume ? ErrorGeneralFailure : static_cast<ErrorCode>(0x13 + diskError);
}

bool IsSeparator(char character) { return character == '\\' || character == '/'; }

// --- Splitting a name ------------------------------------------------------

// A name cut into its drive, whether it starts at the root, the directory
// components and the final component (empty after a trailing separator).
struct SplitName {
    char letter = 'C';
    DriveKind kind = DriveKind::Host;
    bool fromRoot = false;
    std::string_view directories[MaxNameLength];
    int directoryCount = 0;
    std::string_view final;
};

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
        if (position == rest.size())
            split.final = piece;
        else if (!piece.empty())
            split.directories[split.directoryCount++] = piece;
    }
}

// The device that a final component names, whatever its extension.
enum class Device : uint8_t { None, Printer, Null };

Device DeviceNamed(std::string_view component)
{
    std::string_view base = component.substr(0, component.find('.'));
    auto named = [base](const char* device) {
        if (base.size() != 3)
            return false;
        for (int index = 0; index < 3; ++index)
            if ((base[index] & ~0x20) != device[index])
                return false;
        return true;
    };
    if (named("PRN"))
        return Device::Printer;
    if (named("NUL"))
        return Device::Null;
    return Device::None;
}

// Whether a component can be a DOS name at all: DOS name characters and
// dots, nothing else. Other bytes (control characters, blanks, 80h and up)
// can only be found under their exact host name.
bool CouldBeDosName(std::string_view component)
{
    for (unsigned char byte : component)
        if (byte != '.' && !IsDosNameCharacter(byte))
            return false;
    return !component.empty();
}

// --- Stamps ----------------------------------------------------------------

void StampFromTime(time_t seconds, uint16_t& date, uint16_t& time)
{
    struct tm local;
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 1980) {
        date = 1 << 5 | 1;
        time = 0;
        return;
    }
    if (local.tm_year + 1900 > 2107) {
        date = 127 << 9 | 12 << 5 | 31;
        time = 23 << 11 | 59 << 5 | 29;
        return;
    }
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    date = static_cast<uint16_t>((local.tm_year + 1900 - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | second / 2);
}

// --- Host entries ----------------------------------------------------------

enum class EntryType : uint8_t { Directory, File, Other };

EntryType TypeOf(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return EntryType::Directory;
    return S_ISREG(status.st_mode) ? EntryType::File : EntryType::Other;
}

std::string Join(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

struct HostEntry {
    std::string name;
    EntryType type = EntryType::Other;
    struct stat status { };
};

// Finds a directory entry by a component, as DOS would see it on the host:
// the exact host name first, else the byte-wise smallest host name whose DOS
// name is the component's. Only directories and regular files (symlinks
// followed) count. Returns Success, file not found, or the error that kept
// the directory from being read.
ErrorCode FindHostEntry(const std::string& directory, std::string_view component, HostEntry& found)
{
    ErrorCode failure = ErrorFileNotFound;
    std::string exact = Join(directory, component);
    if (::stat(exact.c_str(), &found.status) == 0) {
        found.type = TypeOf(found.status);
        if (found.type != EntryType::Other) {
            found.name = component;
            return Success;
        }
    } else if (errno != ENOENT) {
        failure = ErrorFromErrno(errno);
    }
    if (HasWildcards(component) || !CouldBeDosName(component))
        return failure;

    DosName wanted;
    MakeTemplate(component, wanted);
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return ErrorFromErrno(errno);
    bool any = false;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        DosName dosName;
        DosNameOf(name, dosName);
        if (std::memcmp(dosName, wanted, DosNameLength) != 0 || (any && name >= std::string_view(found.name)))
            continue;
        struct stat status;
        if (::fstatat(::dirfd(listing), entry->d_name, &status, 0) != 0 || TypeOf(status) == EntryType::Other)
            continue;
        found.name = name;
        found.status = status;
        found.type = TypeOf(status);
        any = true;
    }
    ::closedir(listing);
    return any ? Success : failure;
}

// The host directory that the directory components lead to, as an absolute
// path. "." stays, ".." goes up, and going above the root, a wildcard or a
// component that is no directory give "path not found".
ErrorCode ResolveHostDirectory(const SplitName& split, std::string& path)
{
    if (split.fromRoot) {
        path.assign(1, '/'); // assign(1, ...) sidesteps a false -Wrestrict of GCC 12
    } else {
        char working[4096];
        if (!::getcwd(working, sizeof working))
            return ErrorPathNotFound;
        path = working;
    }
    for (int index = 0; index < split.directoryCount; ++index) {
        std::string_view component = split.directories[index];
        if (component == ".")
            continue;
        if (component == "..") {
            if (path == "/")
                return ErrorPathNotFound;
            size_t slash = path.rfind('/');
            path.erase(slash == 0 ? 1 : slash);
            continue;
        }
        if (HasWildcards(component))
            return ErrorPathNotFound;
        HostEntry entry;
        if (FindHostEntry(path, component, entry) != Success || entry.type != EntryType::Directory)
            return ErrorPathNotFound;
        path = Join(path, entry.name);
    }
    return Success;
}

// --- FAT volume entries ----------------------------------------------------

// The cluster of the volume directory that the directory components lead
// to; 0 is the root.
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

// --- Searches --------------------------------------------------------------

// A search's state lives here; the record's reserved bytes only name the
// slot. DOS keeps no table, so a program may leave a search unfinished:
// when every slot is taken, the one used longest ago is given up.
constexpr int SearchSlots = 8;
constexpr uint8_t SlotMark[2] = { 'B', 'L' };

struct Search {
    bool inUse = false;
    uint32_t generation = 0;
    uint64_t lastUse = 0;
    DriveKind kind = DriveKind::Host;
    DosName searchTemplate {};
    uint8_t mask = 0;
    // Host directories.
    DIR* listing = nullptr;
    int dotEntriesLeft = 0; // "." and ".." still to offer, in a subdirectory
    bool exactAllowed = false; // the final component has no wildcards
    std::string exactName;
    // FAT volumes.
    FatVolume volume;
    DirectoryCursor cursor;
};

Search searches[SearchSlots];
uint64_t searchClock = 0;
uint32_t searchGeneration = 0;

void EndSearch(Search& search)
{
    if (search.listing)
        ::closedir(search.listing);
    search.listing = nullptr;
    search.volume.Close();
    search.exactName.clear();
    search.inUse = false;
}

Search* SearchOf(const SearchRecord& record)
{
    if (record.reserved[18] != SlotMark[0] || record.reserved[19] != SlotMark[1] || record.reserved[13] >= SearchSlots)
        return nullptr;
    Search& search = searches[record.reserved[13]];
    uint32_t generation;
    std::memcpy(&generation, &record.reserved[14], sizeof generation);
    return search.inUse && search.generation == generation ? &search : nullptr;
}

Search& TakeSearchSlot(SearchRecord& record, char letter)
{
    int chosen = 0;
    for (int slot = 0; slot < SearchSlots; ++slot) {
        if (!searches[slot].inUse) {
            chosen = slot;
            break;
        }
        if (searches[slot].lastUse < searches[chosen].lastUse)
            chosen = slot;
    }
    Search& search = searches[chosen];
    EndSearch(search);
    search.inUse = true;
    search.generation = ++searchGeneration;
    search.lastUse = ++searchClock;
    // Like DOS, the reserved bytes start with the drive, the template and
    // the mask; then come the slot and its generation.
    std::memset(record.reserved, 0, sizeof record.reserved);
    record.reserved[0] = static_cast<uint8_t>(letter);
    record.reserved[13] = static_cast<uint8_t>(chosen);
    std::memcpy(&record.reserved[14], &search.generation, sizeof search.generation);
    record.reserved[18] = SlotMark[0];
    record.reserved[19] = SlotMark[1];
    return search;
}

// Hidden, system, directory and label entries only come when the mask asks
// for them; a mask of the label bit alone asks for the label only.
bool MaskSelects(uint8_t found, uint8_t mask)
{
    if (mask == attribute::VolumeLabel)
        return (found & attribute::VolumeLabel) != 0;
    return (found & SelectingBits & ~mask) == 0;
}

void FillRecord(SearchRecord& record, const DosName& name, uint8_t found, uint16_t date, uint16_t time, uint32_t size)
{
    record.foundAttribute = found;
    record.date = date;
    record.time = time;
    record.size = size;
    FormatDosName(name, record.name);
    record.stamp = date == 0 && time == 0 ? FileStamp {} : UnpackStamp(date, time);
    record.attributeWord = found;
}

uint32_t SizeOf(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return 0;
    return status.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(status.st_size);
}

void FillFromStatus(SearchRecord& record, const DosName& name, uint8_t found, const struct stat& status)
{
    if (!(status.st_mode & S_IWUSR))
        found |= attribute::ReadOnly;
    uint16_t date, time;
    StampFromTime(status.st_mtime, date, time);
    FillRecord(record, name, found, date, time, SizeOf(status));
}

// The next matching entry of a host directory. NamesOnly classifies by the
// directory entry's type and calls stat only for links and unknown types.
ErrorCode NextHostMatch(Search& search, SearchRecord& record, SearchFill fill)
{
    int directory = ::dirfd(search.listing);
    while (search.dotEntriesLeft > 0) {
        const char* dots = search.dotEntriesLeft-- == 2 ? "." : "..";
        DosName name;
        MakeTemplate(dots, name);
        if (!MatchesTemplate(search.searchTemplate, name))
            continue;
        struct stat status;
        if (fill == SearchFill::NamesOnly)
            FillRecord(record, name, attribute::Directory, 0, 0, 0);
        else if (::fstatat(directory, dots, &status, 0) == 0)
            FillFromStatus(record, name, attribute::Directory, status);
        else
            continue;
        return Success;
    }
    for (;;) {
        const dirent* entry = ::readdir(search.listing);
        if (!entry)
            return ErrorNoMoreFiles;
        const char* hostName = entry->d_name;
        if (hostName[0] == '.' && (hostName[1] == '\0' || (hostName[1] == '.' && hostName[2] == '\0')))
            continue;
        DosName name;
        DosNameOf(hostName, name);
        if (!MatchesTemplate(search.searchTemplate, name) && !(search.exactAllowed && search.exactName == hostName))
            continue;

        struct stat status;
        bool haveStatus = false;
        EntryType type;
        if (fill == SearchFill::NamesOnly && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
            type = entry->d_type == DT_DIR ? EntryType::Directory
                : entry->d_type == DT_REG  ? EntryType::File
                                           : EntryType::Other;
        } else {
            if (::fstatat(directory, hostName, &status, 0) != 0)
                continue; // a dangling link
            haveStatus = true;
            type = TypeOf(status);
        }
        if (type == EntryType::Other)
            continue;
        uint8_t found = type == EntryType::Directory ? attribute::Directory : attribute::Archive;
        if (hostName[0] == '.')
            found |= attribute::Hidden;
        if (!MaskSelects(found, search.mask))
            continue;
        if (fill == SearchFill::NamesOnly || !haveStatus)
            FillRecord(record, name, found, 0, 0, 0);
        else
            FillFromStatus(record, name, found, status);
        return Success;
    }
}

ErrorCode NextVolumeMatch(Search& search, SearchRecord& record)
{
    for (;;) {
        DirectoryEntry entry;
        bool found;
        if (uint8_t outcome = search.volume.ReadDirectory(search.cursor, entry, found); outcome != disk_error::None)
            return ErrorFromDiskError(outcome);
        if (!found)
            return ErrorNoMoreFiles;
        if (!MatchesTemplate(search.searchTemplate, entry.name) || !MaskSelects(entry.attribute, search.mask))
            continue;
        // Only the root holds the volume's label; a stray label entry
        // elsewhere is no entry at all.
        if ((entry.attribute & attribute::VolumeLabel) && search.cursor.firstCluster != 0)
            continue;
        FillRecord(record, entry.name, entry.attribute, entry.date, entry.time,
            entry.attribute & (attribute::Directory | attribute::VolumeLabel) ? 0 : entry.size);
        // The stored stamp is handed on even when it is all zero.
        record.stamp = UnpackStamp(entry.date, entry.time);
        return Success;
    }
}

ErrorCode NextMatch(Search& search, SearchRecord& record, SearchFill fill)
{
    search.lastUse = ++searchClock;
    ErrorCode outcome
        = search.kind == DriveKind::Host ? NextHostMatch(search, record, fill) : NextVolumeMatch(search, record);
    if (outcome != Success)
        EndSearch(search);
    return outcome;
}

ErrorCode StartHostSearch(const SplitName& split, Search& search)
{
    std::string directory;
    if (ErrorCode outcome = ResolveHostDirectory(split, directory); outcome != Success)
        return outcome;
    search.listing = ::opendir(directory.c_str());
    if (!search.listing)
        return errno == EACCES ? ErrorAccessDenied : ErrorPathNotFound;
    search.dotEntriesLeft = directory == "/" || !(search.mask & attribute::Directory) ? 0 : 2;
    search.exactAllowed = !HasWildcards(split.final);
    if (search.exactAllowed)
        search.exactName = split.final;
    return Success;
}

ErrorCode StartVolumeSearch(const SplitName& split, Search& search)
{
    if (uint8_t outcome = search.volume.Open(split.letter); outcome != disk_error::None)
        return ErrorFromDiskError(outcome);
    uint16_t cluster;
    if (ErrorCode outcome = ResolveVolumeDirectory(search.volume, split, cluster); outcome != Success)
        return outcome;
    search.cursor = StartOfDirectory(cluster);
    return Success;
}

// --- Opening and creating --------------------------------------------------

// Opens a host path without blocking and without taking a terminal, then
// accepts it only as a regular file (or, for NUL, the null device).
OpenResult OpenHostPath(const std::string& path, int flags, mode_t mode, bool deviceWanted)
{
    int descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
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

// Cuts the name from its field and splits it; name keeps the text that
// split points into.
ErrorCode SplitField(const char* field, char (&name)[MaxNameLength + 1], SplitName& split)
{
    if (!CopyNameField(field, name))
        return ErrorPathNotFound;
    Split(name, split);
    return split.kind == DriveKind::Invalid ? ErrorInvalidDrive : Success;
}

// The existing host entry that a name without wildcards names, in the
// directory its path leads to.
ErrorCode FindNamedHostEntry(const SplitName& split, std::string& directory, HostEntry& existing)
{
    if (ErrorCode outcome = ResolveHostDirectory(split, directory); outcome != Success)
        return outcome;
    if (split.final.empty() || HasWildcards(split.final))
        return ErrorFileNotFound;
    return FindHostEntry(directory, split.final, existing);
}

enum class CreateMode : uint8_t { Replace, New };

OpenResult CreateWith(const char* field, CreateMode mode)
{
    char name[MaxNameLength + 1];
    SplitName split;
    if (ErrorCode outcome = SplitField(field, name, split); outcome != Success)
        return { outcome, NoHandle };
    if (Device device = DeviceNamed(split.final); device == Device::Printer)
        return OpenPrinter(mode == CreateMode::New);
    else if (device == Device::Null)
        return OpenHostPath("/dev/null", O_RDWR, 0, true);
    if (split.kind == DriveKind::Diskette)
        return { ErrorAccessDenied, NoHandle };

    std::string directory;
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
        return OpenHostPath(Join(directory, existing.name), O_RDWR | O_TRUNC | O_NOFOLLOW, 0, false);
    }
    if (lookup != ErrorFileNotFound)
        return { lookup, NoHandle };

    std::string created = NewFileName(split.final);
    if (created.empty())
        return { ErrorPathNotFound, NoHandle };
    // A new file is made only where nothing stands, symlinks included: the
    // sort's work file must never be written through a planted link.
    if (mode == CreateMode::New)
        return OpenHostPath(Join(directory, created), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, false);
    return OpenHostPath(Join(directory, created), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666, false);
}

} // namespace
} // namespace dos::host

namespace dos {
using namespace host;

ErrorCode FindFirst(const char* field, SearchRecord& record, SearchFill fill)
{
    if (Search* old = SearchOf(record))
        EndSearch(*old);
    char name[MaxNameLength + 1];
    SplitName split;
    if (ErrorCode outcome = SplitField(field, name, split); outcome != Success)
        return outcome;
    // As DOS does, a name that ends in a separator finds nothing.
    if (split.final.empty())
        return ErrorNoMoreFiles;

    uint8_t mask = static_cast<uint8_t>(record.attributeWord);
    Search& search = TakeSearchSlot(record, split.letter);
    search.kind = split.kind;
    search.mask = mask;
    MakeTemplate(split.final, search.searchTemplate);
    std::memcpy(&record.reserved[1], search.searchTemplate, DosNameLength);
    record.reserved[12] = mask;

    ErrorCode outcome
        = split.kind == DriveKind::Host ? StartHostSearch(split, search) : StartVolumeSearch(split, search);
    if (outcome != Success) {
        EndSearch(search);
        return outcome;
    }
    return NextMatch(search, record, fill);
}

ErrorCode FindNext(SearchRecord& record, SearchFill fill)
{
    Search* search = SearchOf(record);
    if (!search)
        return ErrorNoMoreFiles;
    return NextMatch(*search, record, fill);
}

ErrorCode DeleteFile(const char* field)
{
    char name[MaxNameLength + 1];
    SplitName split;
    if (ErrorCode outcome = SplitField(field, name, split); outcome != Success)
        return outcome;
    if (DeviceNamed(split.final) != Device::None || split.kind == DriveKind::Diskette)
        return ErrorAccessDenied;
    std::string directory;
    HostEntry existing;
    if (ErrorCode outcome = FindNamedHostEntry(split, directory, existing); outcome != Success)
        return outcome;
    // DOS deletes neither directories nor read-only files.
    if (existing.type == EntryType::Directory || !(existing.status.st_mode & S_IWUSR))
        return ErrorAccessDenied;
    if (::unlink(Join(directory, existing.name).c_str()) != 0)
        return ErrorFromErrno(errno);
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
    if (Device device = DeviceNamed(split.final); device == Device::Printer)
        return OpenPrinter(false);
    else if (device == Device::Null)
        return OpenHostPath("/dev/null", FlagsOfAccess(accessMode), 0, true);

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

    std::string directory;
    HostEntry existing;
    if (ErrorCode outcome = FindNamedHostEntry(split, directory, existing); outcome != Success)
        return { outcome, NoHandle };
    if (existing.type == EntryType::Directory)
        return { ErrorAccessDenied, NoHandle };
    // The owner's write permission is the read-only attribute; DOS refuses
    // to open a read-only file for writing, whoever asks.
    if (accessMode != 0 && !(existing.status.st_mode & S_IWUSR))
        return { ErrorAccessDenied, NoHandle };
    return OpenHostPath(Join(directory, existing.name), FlagsOfAccess(accessMode), 0, false);
}

OpenResult CreateFile(const char* field) { return CreateWith(field, CreateMode::Replace); }

OpenResult CreateNewFile(const char* field) { return CreateWith(field, CreateMode::New); }

ErrorCode GetFileDateTime(Handle handle, FileStamp& stamp)
{
    int descriptor = handle <= StandardError ? handle : -1;
    if (OpenEntry* entry = FindOpenFile(handle)) {
        if (entry->kind == OpenKind::VolumeFile) {
            stamp = UnpackStamp(entry->date, entry->time);
            return Success;
        }
        descriptor = entry->descriptor;
    }
    struct stat status;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return ErrorInvalidHandle;
    uint16_t date, time;
    StampFromTime(status.st_mtime, date, time);
    stamp = UnpackStamp(date, time);
    return Success;
}

} // namespace dos
