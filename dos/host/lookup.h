// The host entry that a DOS component names in a host directory, and the
// DOS name of a listed entry.
#pragma once

#include "dos/host/names.h"
#include "dos/host/os.h"
#include "dos/host/paths.h"
#include "dos/services.h"

#include <string>
#include <string_view>

namespace dos::host {

using os::EntryType;

struct HostEntry {
    std::string name;
    os::EntryStatus status;
};

// Whether a component can be a DOS name at all: DOS reads a name in it
// (ReadDosComponent), and every byte that DOS keeps of it, the first 8 of
// the name and 3 of the extension, is a DOS name character. The bytes that
// DOS drops may be anything but a byte that ends a name. Any other component
// can only be found under its exact host name.
bool CouldBeDosName(std::string_view component);

// Finds a directory entry by a component, as DOS would see it on the host:
// the exact host name first, else the byte-wise smallest host name whose DOS
// name is the component's. Only directories and regular files (symlinks
// followed) count. Returns Success, file not found, or the error that kept
// the directory from being read.
ErrorCode FindHostEntry(const HostDirectory& directory, std::string_view component, HostEntry& found);

// After a Delete of component in directory: the other host spellings of
// the name, which DOS could not see beside the deleted entry, stay unseen
// by every further lookup of the run.
void HideUncoveredSpellings(const HostDirectory& directory, std::string_view component);

// The DOS name of a listed entry and its text as a search record holds it:
// the volume's own short name where the file system keeps one, else the
// name's DOS name by the alias rule.
void ListedNameOf(const os::ListedEntry& entry, DosName& name, char (&text)[13]);

} // namespace dos::host
