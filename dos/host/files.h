// What the host's file services share among their files: a name cut into
// its drive and components, the directory its path leads to, the lookup of
// one host entry by a DOS component, and the DOS stamp of a host time.
#pragma once

#include "dos/host/device_names.h"
#include "dos/host/drive_map.h"
#include "dos/host/fat_volume.h"
#include "dos/host/names.h"
#include "dos/host/os.h"
#include "dos/services.h"

#include <string>
#include <string_view>

namespace dos::host {

// --- Paths (paths.cpp) -----------------------------------------------------

// A name cut into its drive, whether it starts at the root, the directory
// components and the final component (empty after a trailing separator).
// refused tells that DOS takes one of the components for no name at all.
struct SplitName {
    char letter = 'C';
    DriveKind kind = DriveKind::Host;
    bool fromRoot = false;
    std::string_view directories[MaxNameLength];
    int directoryCount = 0;
    std::string_view final;
    bool refused = false;
};

void Split(const char* name, SplitName& split);

// Cuts the name from its field and splits it; name keeps the text that
// split points into. A name with a component that DOS refuses (a second
// dot) names nothing: "path not found", whichever service asks, before
// any directory is looked at.
ErrorCode SplitField(const char* field, char (&name)[MaxNameLength + 1], SplitName& split);

// Every host file service works from an open directory of the layer, so
// that no path, however long, stands between a program and the folders it
// works in.
using HostDirectory = os::Directory;

// The host directory that the directory components lead to. "." stays,
// ".." goes up, and going above the root, a wildcard or a component that is
// no directory give "path not found".
ErrorCode ResolveHostDirectory(const SplitName& split, HostDirectory& directory);

// The cluster of the volume directory that the directory components lead
// to; 0 is the root.
ErrorCode ResolveVolumeDirectory(const FatVolume& volume, const SplitName& split, uint16_t& cluster);

// Whether the directory that the directory components lead to exists, on
// the host or on a FAT volume: Success, or the error that DOS gives.
ErrorCode CheckDirectory(const SplitName& split);

// DOS reports a critical error that the handler failed as the extended
// error 13h above the error byte: not ready (02h) becomes 15h.
ErrorCode ErrorFromDiskError(uint8_t diskError);

// --- Lookup (lookup.cpp) ---------------------------------------------------

using os::EntryType;

struct HostEntry {
    std::string name;
    os::EntryStatus status;
};

// Whether a component can be a DOS name at all: DOS name characters and
// dots, nothing else. Other bytes (control characters, blanks, 80h and up)
// can only be found under their exact host name.
bool CouldBeDosName(std::string_view component);

// Finds a directory entry by a component, as DOS would see it on the host:
// the exact host name first, else the byte-wise smallest host name whose DOS
// name is the component's. Only directories and regular files (symlinks
// followed) count. Returns Success, file not found, or the error that kept
// the directory from being read.
ErrorCode FindHostEntry(const HostDirectory& directory, std::string_view component, HostEntry& found);

// The existing host entry that a name without wildcards names, in the
// directory its path leads to.
ErrorCode FindNamedHostEntry(const SplitName& split, HostDirectory& directory, HostEntry& existing);

// After a Delete of component in directory: the other host spellings of
// the name, which DOS could not see beside the deleted entry, stay unseen
// by every further lookup of the run.
void HideUncoveredSpellings(const HostDirectory& directory, std::string_view component);

// --- Stamps (stamps.cpp) ---------------------------------------------------

// A host time (seconds since 1970 UTC) as a DOS date and time in local
// time, clamped to the years DOS can hold.
void StampFromTime(int64_t seconds, uint16_t& date, uint16_t& time);

// --- Names of listed entries (search.cpp) -----------------------------------

// The DOS name of a listed entry and its text as a search record holds it:
// the volume's own short name where the file system keeps one, else the
// name's DOS name by the alias rule.
void ListedNameOf(const os::ListedEntry& entry, DosName& name, char (&text)[13]);

} // namespace dos::host
