// Find First and Find Next on the host: the search slots that hold each
// search's state, the mask rules, the walk over a host directory or a FAT
// volume's directory, and the device names that every directory holds.
#include "dos/host/device_names.h"
#include "dos/host/lookup.h"
#include "dos/host/paths.h"
#include "dos/host/resolve.h"
#include "dos/host/stamps.h"

#include <cstring>

namespace dos::host {
namespace {

constexpr uint8_t SelectingBits = attribute::Hidden | attribute::System | attribute::Directory | attribute::VolumeLabel;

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
    // A template of wildcards alone ("???????????"), which matches every
    // name.
    bool templateTakesAll = false;
    // Whether the template's extension keeps names out of a search that
    // finds matches only (it has wildcards and is read as a name).
    bool extensionSelects = false;
    // Whether the template takes any byte where an alias has its digits,
    // so that a search that only counts needs no alias's digits.
    bool digitsUnread = false;
    // Whether DOS reads a name in the final component at all: when it
    // does not, the template matches nothing and only the exact host name
    // can be found, as Open finds it.
    bool templateAllowed = true;
    uint8_t mask = 0;
    // Host directories.
    HostDirectory directory;
    os::Listing listing;
    int dotEntriesLeft = 0; // "." and ".." still to offer, in a subdirectory
    bool exactAllowed = false; // the final component has no wildcards
    std::string exactName;
    bool exactIgnoresCase = false;
    // Whether the entries can be given a status: a directory that may be
    // read but not searched lists names that stand for nothing.
    bool searchable = true;
    // A directory that may be searched but not read: the one entry that the
    // exact name finds, still to be offered.
    bool singlePending = false;
    HostEntry single;
    // FAT volumes.
    FatVolume volume;
    DirectoryCursor cursor;
};

Search searches[SearchSlots];
uint64_t searchClock = 0;
uint32_t searchGeneration = 0;

void EndSearch(Search& search)
{
    search.listing.End();
    search.directory = HostDirectory {};
    search.volume.Close();
    search.exactName.clear();
    search.exactIgnoresCase = false;
    search.searchable = true;
    search.singlePending = false;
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

// Everything of a found entry but its name.
void FillFields(SearchRecord& record, uint8_t found, uint16_t date, uint16_t time, uint32_t size)
{
    record.foundAttribute = found;
    record.date = date;
    record.time = time;
    record.size = size;
    record.stamp = date == 0 && time == 0 ? FileStamp {} : UnpackStamp(date, time);
    record.attributeWord = found;
}

void FillRecord(SearchRecord& record, const DosName& name, uint8_t found, uint16_t date, uint16_t time, uint32_t size)
{
    FillFields(record, found, date, time, size);
    FormatDosName(name, record.name);
}

uint32_t SizeOf(const os::EntryStatus& status)
{
    if (status.type == EntryType::Directory)
        return 0;
    return status.size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(status.size);
}

// The fields from the entry's status, for a search that wants everything.
void FillFromStatus(SearchRecord& record, uint8_t found, const os::EntryStatus& status)
{
    if (!status.writable)
        found |= attribute::ReadOnly;
    uint16_t date, time;
    StampFromTime(status.modified, date, time);
    FillFields(record, found, date, time, SizeOf(status));
}

// The attributes that a search shows for an entry of a known type.
uint8_t FoundAttributes(const os::EntryStatus& status)
{
    uint8_t kept = status.attributes & (attribute::Hidden | attribute::System | attribute::Archive);
    return static_cast<uint8_t>(kept | (status.type == EntryType::Directory ? attribute::Directory : 0));
}

// The one entry that a search of a directory that cannot be read finds:
// the one that the exact name names, as Open finds it.
ErrorCode OfferSingle(Search& search, SearchRecord& record, SearchFill fill)
{
    if (!search.singlePending)
        return ErrorNoMoreFiles;
    search.singlePending = false;
    const HostEntry& entry = search.single;
    uint8_t found = FoundAttributes(entry.status);
    if (!MaskSelects(found, search.mask))
        return ErrorNoMoreFiles;
    DosName name;
    if (entry.name == "." || entry.name == "..")
        MakeTemplate(entry.name, name);
    else
        DosNameOf(entry.name, name);
    if (fill != SearchFill::Everything)
        FillFields(record, found, 0, 0, 0);
    else
        FillFromStatus(record, found, entry.status);
    FormatDosName(name, record.name);
    return Success;
}

// Whether a listed host name is the name that the search names exactly,
// as the system's own lookup by that name would find it: where names are
// found in any case (Windows), the name in any case of its letters, so that
// the search finds what Open finds there. Only ASCII letters are folded:
// that is enough for every DOS name on the host, whose letters are all
// ASCII. A long name typed with a letter of 80h and up in another case
// than the host's is the one name that Open finds there and the search
// does not.
bool NamesExactly(const Search& search, std::string_view listed)
{
    std::string_view exact = search.exactName;
    if (!search.exactIgnoresCase || exact.size() != listed.size())
        return exact == listed;
    auto lower = [](char byte) { return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte); };
    for (size_t index = 0; index < exact.size(); ++index)
        if (lower(exact[index]) != lower(listed[index]))
            return false;
    return true;
}

// No valid 8.3 name is longer than this: a longer host name has an alias.
constexpr size_t MaxDosNameText = 12;

// The next matching entry of a host directory. NamesOnly and CountOnly
// take the type that the listing tells and ask for a status only where it
// tells none; either way, no entry of a directory that cannot be searched
// is offered, since none of them can be given a status.
ErrorCode NextHostMatch(Search& search, SearchRecord& record, SearchFill fill)
{
    if (!search.listing.Started())
        return OfferSingle(search, record, fill);
    if (!search.searchable)
        return ErrorNoMoreFiles;
    while (search.dotEntriesLeft > 0 && search.templateAllowed) {
        const char* dots = search.dotEntriesLeft-- == 2 ? "." : "..";
        DosName name;
        MakeTemplate(dots, name);
        if (!MatchesTemplate(search.searchTemplate, name))
            continue;
        os::EntryStatus status;
        if (fill != SearchFill::Everything)
            FillFields(record, attribute::Directory, 0, 0, 0);
        else if (os::StatusOf(search.directory, dots, status) == Success)
            FillFromStatus(record, attribute::Directory, status);
        else
            continue;
        FormatDosName(name, record.name);
        return Success;
    }
    os::ListedEntry entry;
    while (search.listing.Next(entry)) {
        // Where only a match is found, a name whose extension does not
        // match needs no DOS name.
        if (search.extensionSelects && entry.shortName.empty() && !ExtensionMatches(search.searchTemplate, entry.name))
            continue;
        // Most names are valid 8.3 names of their own; any other gets its
        // alias without a second walk.
        DosName name;
        char recordText[13];
        if (!entry.shortName.empty()) {
            ListedNameOf(entry, name, recordText);
        } else if (entry.name.size() > MaxDosNameText || !PlainDosName(entry.name.data(), name, recordText)) {
            if (fill == SearchFill::CountOnly && search.digitsUnread)
                AliasShapeOf(entry.name, name);
            else
                AliasNameOf(entry.name, name, recordText);
        }
        bool matches
            = search.templateAllowed && (search.templateTakesAll || MatchesTemplate(search.searchTemplate, name));
        if (!matches && !(search.exactAllowed && NamesExactly(search, entry.name)))
            continue;
        bool needStatus = !entry.hasStatus && (fill == SearchFill::Everything || entry.status.type == EntryType::Other);
        if (needStatus && os::StatusOf(search.directory, entry.name, entry.status) != Success)
            continue; // a dangling link
        if (entry.status.type == EntryType::Other)
            continue;
        uint8_t found = FoundAttributes(entry.status);
        if (!MaskSelects(found, search.mask))
            continue;
        if (fill != SearchFill::Everything || !(entry.hasStatus || needStatus))
            FillFields(record, found, 0, 0, 0);
        else
            FillFromStatus(record, found, entry.status);
        if (fill != SearchFill::CountOnly)
            std::memcpy(record.name, recordText, sizeof record.name);
        return Success;
    }
    return ErrorNoMoreFiles;
}

ErrorCode NextVolumeMatch(Search& search, SearchRecord& record)
{
    // A volume holds DOS names only.
    if (!search.templateAllowed)
        return ErrorNoMoreFiles;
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

// A search finds what Open finds: a directory that cannot be read still
// gives the entry that a name without wildcards names exactly, and a
// directory that cannot be searched gives no entry at all.
ErrorCode StartHostSearch(const SplitName& split, Search& search)
{
    HostDirectory& directory = search.directory;
    if (ErrorCode outcome = ResolveHostDirectory(split, directory); outcome != Success)
        return outcome;
    search.exactAllowed = !HasWildcards(split.final);
    search.extensionSelects
        = search.templateAllowed && !search.exactAllowed && std::memcmp(search.searchTemplate + 8, "???", 3) != 0;
    bool root = os::IsRoot(directory);
    if (ErrorCode listed = search.listing.Start(directory); listed != Success) {
        if (!search.exactAllowed)
            return listed == ErrorAccessDenied ? ErrorAccessDenied : ErrorPathNotFound;
        ErrorCode outcome = FindHostEntry(directory, split.final, search.single);
        if (outcome != Success)
            return outcome == ErrorFileNotFound ? ErrorNoMoreFiles : outcome;
        bool dots = search.single.name == "." || search.single.name == "..";
        search.singlePending = !(dots && root);
        return Success;
    }
    os::EntryStatus status;
    search.searchable = os::StatusOf(directory, ".", status) == Success;
    search.dotEntriesLeft = root || !(search.mask & attribute::Directory) ? 0 : 2;
    if (search.exactAllowed) {
        search.exactName = split.final;
        search.exactIgnoresCase = os::NamesIgnoreCase();
    }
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

// A device name is found in every directory that exists, whatever the
// mask: DOS shows the device itself, not a directory entry, as the one
// entry of the search, with no size and the stamp of the moment.
ErrorCode FindDevice(const SplitName& split, const DeviceName& device, SearchRecord& record)
{
    if (ErrorCode outcome = CheckDirectory(split); outcome != Success)
        return outcome;
    DosName name;
    MakeTemplate(device.name, name);
    std::memset(record.reserved, 0, sizeof record.reserved);
    record.reserved[0] = static_cast<uint8_t>(split.letter);
    std::memcpy(&record.reserved[1], name, DosNameLength);
    uint16_t date, time;
    StampFromTime(os::Now(), date, time);
    FillRecord(record, name, attribute::Device, date, time, 0);
    return Success;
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
    if (const DeviceName* device = DeviceNamed(split.final))
        return FindDevice(split, *device, record);

    uint8_t mask = static_cast<uint8_t>(record.attributeWord);
    Search& search = TakeSearchSlot(record, split.letter);
    search.kind = split.kind;
    search.mask = mask;
    search.templateAllowed = ReadDosComponent(split.final, search.searchTemplate);
    search.templateTakesAll = std::memcmp(search.searchTemplate, "???????????", DosNameLength) == 0;
    search.digitsUnread = std::memcmp(search.searchTemplate + 2, "??????", 6) == 0;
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

} // namespace dos
