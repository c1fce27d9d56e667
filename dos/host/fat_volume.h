// A read-only reader for FAT12 and FAT16 volumes held in a device or an
// image file: the boot parameters, the allocation table and the directories.
// The diskette drives' file services and disk services build on it.
#pragma once

#include "dos/host/drive_map.h"
#include "dos/host/os.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace dos::host {

// An outcome besides the disk error bytes of os.h: the boot sector was
// read but does not describe a FAT12 or FAT16 volume.
constexpr uint8_t NotFatVolume = 0xFF;

// DOS reports a critical error that the handler failed as the extended
// error 13h above the error byte (not ready, 02h, becomes 15h), and a volume
// of no FAT format that it knows as a general failure. The one rule for
// every service that reads a diskette.
ErrorCode ErrorFromDiskError(uint8_t diskError);

struct BootParameters {
    uint16_t bytesPerSector = 0;
    uint8_t sectorsPerCluster = 0;
    uint16_t reservedSectors = 0;
    uint8_t fatCount = 0;
    uint16_t rootEntries = 0;
    uint32_t totalSectors = 0;
    uint16_t sectorsPerFat = 0;
    uint8_t media = 0;

    // Derived from the fields above.
    uint32_t rootDirectorySectors = 0;
    uint32_t firstRootSector = 0;
    uint32_t firstDataSector = 0;
    uint32_t totalClusters = 0; // data clusters, numbered 2 .. totalClusters + 1
    bool fat16 = false; // FAT12 below 4085 clusters
    uint32_t tableBytes = 0; // the bytes of one FAT that hold an entry for a cluster
};

// Checks a boot sector's bytes and derives the layout. Returns 0 or
// NotFatVolume.
uint8_t ParseBootSector(const uint8_t* sector, size_t length, BootParameters& parameters);

// One directory entry as stored (name 05h already turned back into E5h).
struct DirectoryEntry {
    char name[11]; // 8 + 3, blank-filled, as on the volume
    uint8_t attribute = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint16_t firstCluster = 0;
    uint32_t size = 0;
};

class FatVolume;

// A walk along one cluster chain that cannot run for ever: it visits every
// cluster at most once, so a damaged chain that loops back ends where it
// meets itself, after no more clusters than the volume has.
class ClusterChain {
public:
    ClusterChain() = default;
    explicit ClusterChain(uint16_t firstCluster)
        : current_(firstCluster)
    {
    }

    uint16_t Current() const { return current_; }
    bool Ended() const { return ended_; }

    // Moves on to the next cluster. The chain ends at an end mark, at a
    // free, reserved or bad entry, at a link outside the data area, and at a
    // cluster already visited. Returns 0, or the disk error byte of a table
    // entry that could not be read.
    uint8_t Advance(const FatVolume& volume);

private:
    uint16_t current_ = 0;
    bool ended_ = false;
    std::vector<uint64_t> visited_; // one bit per cluster number
    bool Visit(uint16_t cluster);
};

// A position in a directory. firstCluster 0 is the root region.
// StartOfDirectory gives the cursor at a directory's first entry.
struct DirectoryCursor {
    uint16_t firstCluster = 0;
    ClusterChain chain; // the clusters of a subdirectory
    uint32_t index = 0; // entry index within the root, or within the chain's cluster
    bool ended = false;
};

DirectoryCursor StartOfDirectory(uint16_t firstCluster);

// The volume behind drive A or B, open for reading. Not copyable; moving
// hands over the open device.
class FatVolume {
public:
    FatVolume() = default;
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;
    FatVolume(FatVolume&& other) noexcept;
    FatVolume& operator=(FatVolume&& other) noexcept;
    ~FatVolume();

    // Opens the device or image behind letter and reads its boot sector.
    // Returns 0, a disk error byte, or NotFatVolume.
    uint8_t Open(char letter);
    // The same for any path; tests use it on image files.
    uint8_t OpenPath(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != os::NoFile; }

    const BootParameters& Parameters() const { return parameters_; }

    // Reads bytes at a byte offset of the volume.
    uint8_t ReadBytes(uint64_t offset, void* buffer, size_t count) const;

    // The cluster that follows cluster in the first FAT. A free, reserved,
    // bad or end entry, or a link outside the data area, ends the chain and
    // comes back as EndOfChain. One lookup: a walk along a chain goes
    // through ClusterChain, which cannot loop.
    static constexpr uint16_t EndOfChain = 0xFFFF;
    uint8_t NextCluster(uint16_t cluster, uint16_t& next) const;

    // The number of free (zero) entries among the data clusters.
    uint8_t CountFreeClusters(uint32_t& freeClusters) const;

    // Reads the next live entry at cursor: deleted entries (E5h) and long
    // name pieces (attribute 0Fh) are skipped, a name starting with 00h ends
    // the directory. Returns 0 with entry filled and found true, 0 with
    // found false at the end, or a disk error byte.
    uint8_t ReadDirectory(DirectoryCursor& cursor, DirectoryEntry& entry, bool& found) const;

    // Looks up one path component (an 11-byte DOS name, no wildcards) in the
    // directory that starts at directoryCluster (0 = root). found tells
    // whether it was there.
    uint8_t FindEntry(uint16_t directoryCluster, const char (&dosName)[11], DirectoryEntry& entry, bool& found) const;

private:
    os::File file_ = os::NoFile;
    BootParameters parameters_;
    // The first FAT as far as the image holds it, read once at the open: no
    // more than the entries of the volume's clusters, whatever size the boot
    // sector gives the FAT. An entry beyond it cannot be read.
    std::vector<uint8_t> table_;
    uint8_t tableShortfall_ = disk_error::NotReady; // what reading an entry beyond table_ gives
    // The directory sector read last, as directories are read entry by entry.
    mutable std::vector<uint8_t> sector_;
    mutable uint64_t sectorNumber_ = UINT64_MAX;

    uint8_t ReadFatEntry(uint16_t cluster, uint16_t& value) const;
    uint8_t ReadDirectoryBytes(uint64_t offset, uint8_t (&entry)[32]) const;
};

} // namespace dos::host
