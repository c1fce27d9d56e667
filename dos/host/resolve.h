// The directory that a name's path leads to, on the host's file system or
// on a FAT volume, and the existing entry that a name names there: the walk
// down the folders, above the lookup of one entry.
#pragma once

#include "dos/host/fat_volume.h"
#include "dos/host/lookup.h"
#include "dos/host/paths.h"
#include "dos/services.h"

namespace dos::host {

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

// The existing host entry that a name without wildcards names, in the
// directory its path leads to.
ErrorCode FindNamedHostEntry(const SplitName& split, HostDirectory& directory, HostEntry& existing);

} // namespace dos::host
