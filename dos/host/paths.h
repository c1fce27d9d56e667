// Names cut into their drive and components: the text of a name, before any
// directory is looked at (resolve.h walks down the folders).
#pragma once

#include "dos/host/drive_map.h"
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

} // namespace dos::host
