// The lookup of one host entry by a DOS component: the exact host name
// first, else the byte-wise smallest host name whose DOS name matches.
//
// Most components name a file by its 8.3 name, and the only host names that
// can carry such a DOS name are the same name in other letter cases; an
// alias always has its "~" as the second or third byte. So a lookup of a
// name that cannot be an alias needs no hashing, and in a large directory
// no pass at all: it asks the host for each spelling in ascending byte
// order, and the first that stands is the smallest. Only a name in the form
// of an alias is looked for in a pass over the directory.
//
// On a case-sensitive file system the usual case is the worst one: host names in
// lower case, the DOS names in upper case, and lower case sorts last, so
// every other spelling fails first, up to 2,047 failing status calls before
// the one that stands (2,048 when the name is not there at all). No other
// order is cheaper while the smallest fitting name must win: asking for the
// lower-case spelling first finds it at once, but cannot answer before
// every smaller spelling has been asked for too, so it makes the same 2,048
// calls for a lower-case name and one more for any other. Measured on a
// directory of 30,000 entries, the 2,047 failing calls of such a lookup
// cost about a millisecond, well below one pass over the directory.
#include "dos/host/lookup.h"

#include <cstring>

namespace dos::host {
namespace {

// Probing every spelling pays off once the directory is large against the
// number of spellings: a status call costs about what reading this many
// bytes of directory does. Both halves are guesses: the host says nothing
// of what the size of a directory means (ext4 gives the bytes of its
// blocks, tmpfs a figure per entry, some file systems a count of entries
// or 0), so a directory's size only roughly tells how long a pass over it
// takes.
constexpr uint64_t DirectoryBytesPerProbe = 128;

bool IsLetter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

char LowerCase(char byte) { return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte); }

int LetterCount(std::string_view text)
{
    int count = 0;
    for (char byte : text)
        count += IsLetter(byte);
    return count;
}

bool EqualIgnoringCase(std::string_view host, std::string_view upper)
{
    if (host.size() != upper.size())
        return false;
    for (size_t index = 0; index < host.size(); ++index)
        if (host[index] != upper[index] && LowerCase(upper[index]) != host[index])
            return false;
    return true;
}

// Host entries that a Delete uncovered: further spellings of a deleted
// name, which DOS never saw beside the entry it deleted (DOS sees one entry
// under one name). They stay unseen by lookups for the rest of the run, so
// that the name is free after its Delete as it is on DOS, and a file of the
// user's that DOS could not see is neither met by Create New nor deleted in
// its turn.
//
// What stays unseen is the entry itself: its folder, its host name and the
// file behind it. A file system gives a freed identity out again (ext4
// gives a new file the inode that went last), so an identity alone would
// hide whatever another program makes, in that folder or any other, after
// it removed the hidden file. The layer holds each hidden file and its
// folder, so that their identities name them alone while they are kept
// here. A run deletes few names: an entry that has gone from its name
// makes room for another, and past the limit further spellings show.
//
// An entry is made only when a Delete hides it, so that a system that
// ignores case, where none ever is, carries nothing but the empty places.
struct HiddenEntry {
    os::Directory folder;
    uint64_t folderIdentity[2];
    std::string name;
    os::File held = os::NoFile;
    uint64_t identity[2];
};
constexpr int HiddenLimit = 8;
HiddenEntry* hidden[HiddenLimit];

bool SameIdentity(const uint64_t (&left)[2], const uint64_t (&right)[2])
{
    return left[0] == right[0] && left[1] == right[1];
}

// Whether the entry of that name and status in directory is one that a
// Delete hid. The name and the file's identity are compared first, so that
// an ordinary lookup asks the system for nothing more.
bool Hidden(const HostDirectory& directory, std::string_view name, const os::EntryStatus& status)
{
    // A system that ignores case hides nothing (HideUncoveredSpellings).
    if (os::NamesIgnoreCase())
        return false;
    for (const HiddenEntry* entry : hidden) {
        if (!entry || entry->name != name || !SameIdentity(entry->identity, status.identity))
            continue;
        os::EntryStatus folder;
        if (os::StatusOfDirectory(directory, folder) == Success && SameIdentity(entry->folderIdentity, folder.identity))
            return true;
    }
    return false;
}

// Whether some host name's alias could be this DOS name: an alias keeps one
// or two characters of the name, then "~".
bool CouldBeAlias(const DosName& wanted) { return wanted[1] == '~' || wanted[2] == '~'; }

// Keeps the entry when it is a directory or a regular file (a symlink
// followed) and the smallest one kept so far.
bool Consider(const HostDirectory& directory, std::string_view name, bool any, HostEntry& found)
{
    if (any && name >= std::string_view(found.name))
        return false;
    os::EntryStatus status;
    if (os::StatusOf(directory, name, status) != Success || status.type == EntryType::Other
        || Hidden(directory, name, status))
        return false;
    found.name = name;
    found.status = status;
    return true;
}

// Asks for each spelling of the upper-case 8.3 name in ascending byte order
// (upper case sorts before lower case); the first that stands is the
// smallest.
bool ProbeSpellings(const HostDirectory& directory, std::string_view upper, HostEntry& found)
{
    int letters[DosNameLength];
    int letterCount = 0;
    for (size_t index = 0; index < upper.size(); ++index)
        if (IsLetter(upper[index]))
            letters[letterCount++] = static_cast<int>(index);
    std::string spelling(upper);
    for (uint32_t lowered = 0; lowered < (1u << letterCount); ++lowered) {
        // The first letter is the highest bit, so that counting up is
        // ascending byte order.
        for (int letter = 0; letter < letterCount; ++letter) {
            char byte = upper[letters[letter]];
            spelling[letters[letter]] = lowered >> (letterCount - 1 - letter) & 1 ? LowerCase(byte) : byte;
        }
        if (Consider(directory, spelling, false, found))
            return true;
    }
    return false;
}

// One pass over the directory. A wanted name that cannot be an alias is
// compared with each host name's bytes ignoring case, with no hashing; one
// that could be is compared with each host name's DOS name.
bool PassOver(const HostDirectory& directory, os::Listing& listing, const DosName& wanted, std::string_view upper,
    HostEntry& found)
{
    bool alias = CouldBeAlias(wanted);
    bool any = false;
    os::ListedEntry entry;
    while (listing.Next(entry)) {
        if (alias) {
            DosName dosName;
            char text[13];
            ListedNameOf(entry, dosName, text);
            if (std::memcmp(dosName, wanted, DosNameLength) != 0)
                continue;
        } else if (!EqualIgnoringCase(entry.name, upper)) {
            continue;
        }
        if (Consider(directory, entry.name, any, found))
            any = true;
    }
    return any;
}

} // namespace

void ListedNameOf(const os::ListedEntry& entry, DosName& name, char (&text)[13])
{
    if (!entry.shortName.empty() && ValidDosName(entry.shortName, name)) {
        FormatDosName(name, text);
        return;
    }
    EntryNameOf(entry.name.data(), name, text);
}

// DOS reads the component as a name first; then every byte that it keeps
// must be one that a DOS name on the host can hold. Aliases never hold
// bytes of 80h and up, nor DEL, so a component with those among the kept
// bytes can only be a host name typed exactly.
bool CouldBeDosName(std::string_view component)
{
    DosName name;
    if (!ReadDosComponent(component, name))
        return false;
    for (unsigned char byte : name)
        if (byte != ' ' && byte != '.' && byte != '?' && !IsDosNameCharacter(byte))
            return false;
    return true;
}

ErrorCode FindHostEntry(const HostDirectory& directory, std::string_view component, HostEntry& found)
{
    ErrorCode failure = ErrorFileNotFound;
    ErrorCode exact = os::StatusOf(directory, component, found.status);
    if (exact == Success) {
        if (found.status.type != EntryType::Other && !Hidden(directory, component, found.status)) {
            found.name = component;
            return Success;
        }
    } else if (exact != ErrorFileNotFound) {
        failure = exact;
    }
    if (HasWildcards(component) || !CouldBeDosName(component))
        return failure;

    // The directory must be readable for any but the exact name, whether
    // the lookup then reads it or not: a search, which must read it, finds
    // what a lookup finds.
    os::Listing listing;
    if (ErrorCode outcome = listing.Start(directory); outcome != Success)
        return outcome;
    DosName wanted;
    MakeTemplate(component, wanted);
    char text[13];
    FormatDosName(wanted, text);
    DosName checked;
    // A name that is no alias can only be the DOS name of a valid 8.3 host
    // name; when its text is none, no host name has it.
    bool valid = ValidDosName(text, checked) && std::memcmp(checked, wanted, DosNameLength) == 0;
    if (!valid && !CouldBeAlias(wanted))
        return failure;
    // Where the system finds a name in any case, the exact lookup of a
    // component that spells its 8.3 name has asked for every spelling at
    // once, short names too: only an alias is left to look for. A component
    // that DOS cuts to its name ("NAME.", a long extension) is looked for.
    if (!CouldBeAlias(wanted) && os::NamesIgnoreCase() && EqualIgnoringCase(component, text))
        return failure;
    os::EntryStatus status;
    if (!CouldBeAlias(wanted) && os::StatusOfDirectory(directory, status) == Success
        && (uint64_t { 1 } << LetterCount(text)) * DirectoryBytesPerProbe <= status.size) {
        listing.End();
        return ProbeSpellings(directory, text, found) ? Success : failure;
    }
    return PassOver(directory, listing, wanted, text, found) ? Success : failure;
}

namespace {

// Lets go of a hidden entry, its file and its folder.
void Forget(HiddenEntry*& entry)
{
    if (entry->held != os::NoFile)
        os::Close(entry->held);
    delete entry;
    entry = nullptr;
}

// A free place for a hidden entry. When there is none, the entries whose
// names no longer lead to their files have gone (removed, renamed or
// replaced), and their places are free again.
HiddenEntry** FreePlace()
{
    for (HiddenEntry*& entry : hidden)
        if (!entry)
            return &entry;
    HiddenEntry** freed = nullptr;
    for (HiddenEntry*& entry : hidden) {
        os::EntryStatus status;
        if (os::StatusOf(entry->folder, entry->name, status) != Success
            || !SameIdentity(status.identity, entry->identity)) {
            Forget(entry);
            freed = &entry;
        }
    }
    return freed;
}

// Holds a found entry and its folder and keeps them among the hidden
// entries. The entry may have been replaced since the lookup found it; it
// is kept only when the held file is the one that was found.
bool Hide(const HostDirectory& directory, const HostEntry& found)
{
    HiddenEntry** place = FreePlace();
    if (!place)
        return false;
    auto* entry = new HiddenEntry;
    os::EntryStatus held;
    os::EntryStatus folder;
    if (os::HoldEntry(directory, found.name, entry->held) != Success || os::StatusOfFile(entry->held, held) != Success
        || !SameIdentity(held.identity, found.status.identity)
        || os::OpenSubdirectory(directory, ".", entry->folder) != Success
        || os::StatusOfDirectory(entry->folder, folder) != Success) {
        Forget(entry);
        return false;
    }
    entry->folderIdentity[0] = folder.identity[0];
    entry->folderIdentity[1] = folder.identity[1];
    entry->name = found.name;
    entry->identity[0] = held.identity[0];
    entry->identity[1] = held.identity[1];
    *place = entry;
    return true;
}

} // namespace

void HideUncoveredSpellings(const HostDirectory& directory, std::string_view component)
{
    // A system that ignores case holds one spelling of a name, so a Delete
    // uncovers nothing there; its statuses by name carry no identity either,
    // which would make every entry look uncovered.
    if (os::NamesIgnoreCase())
        return;
    HostEntry other;
    while (FindHostEntry(directory, component, other) == Success && Hide(directory, other)) { }
}

} // namespace dos::host
