// The host's drive map: what stands behind each DOS drive letter, and raw
// sector reads from the devices and images behind the diskette drives
// (BATCHLEVEL_DRIVE_A and _B, else the system's own drives).
#pragma once

#include "dos/host/os.h"

#include <stddef.h>
#include <stdint.h>
#include <string>

namespace dos::host {

enum class DriveKind : uint8_t {
    Host, // a drive of the system: on a POSIX host C:, the whole file
          // system; on Windows each letter that Windows has
    Diskette, // A: and B: a FAT volume in a block device or an image file
    Invalid, // every other letter: DOS error 0Fh
};

// Letters of either case; anything else is Invalid.
DriveKind KindOfDrive(char letter);

// The drive of a name without one: the system's current drive.
char CurrentDriveLetter();

// The device or image behind diskette drive A or B: BATCHLEVEL_DRIVE_A and
// BATCHLEVEL_DRIVE_B when set, else the system's own drive; empty for any
// other letter, and where the variable is set but empty (a drive with no
// diskette). The path is the layer's text and need not exist.
std::string DiskettePath(char letter);

// Whether a device or image exists behind diskette drive A or B.
bool DisketteDrivePresent(char letter);

// How many diskette drives the machine has, as DOS counts them: 2 where a
// device or image exists behind B:, else 1 where one exists behind A:, else
// 0.
int DisketteDriveCount();

// The error bytes a failed sector read reports, as INT 25h reports them.
namespace disk_error = os::disk_error;

constexpr uint16_t RawSectorSize = 512;

// Reads count bytes at byte offset from the device or image behind A: or B:.
// A read that runs past the end gives SectorNotFound; nothing is partly
// reported as success.
uint8_t ReadDisketteBytes(char letter, uint64_t offset, void* buffer, size_t count);

// Reads count 512-byte sectors from firstSector on: the absolute disk read.
uint8_t ReadDisketteSectors(char letter, uint32_t firstSector, uint16_t count, void* buffer);

} // namespace dos::host
