// Names cut into their drive and components, and the directory that a
// name's path leads to, on the host's file system or on a FAT volume.
#pragma once

#include "dos/host/drive_map.h"
#include "dos/host/fat_volume.h"
#include "dos/host/names.h"
#include "dos/host/os.h"
#include "dos/services.h"

#include <string_view>

namespace dos::host {

// A name cut into its drive, whether it starts at the root, the directory
// components and the final component (empty after a trailing separator).
// refused tells that DOS takes one of the components for no name at all.
struct SplitName {
    char letter = 0; // upper case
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

} // namespace dos::host
