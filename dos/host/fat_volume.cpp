#include "dos/host/fat_volume.h"

#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dos::host {
namespace {

constexpr int EntrySize = 32;
constexpr uint8_t DeletedMark = 0xE5;
constexpr uint8_t KanjiE5Mark = 0x05;
constexpr uint8_t LongNamePiece = 0x0F;
constexpr uint8_t VolumeLabelBit = 0x08;
constexpr uint32_t LargestFat12Count = 4084;
constexpr uint32_t LargestFat16Count = 65524;

uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t DoubleWord(const uint8_t* bytes) { return Word(bytes) | static_cast<uint32_t>(Word(bytes + 2)) << 16; }

bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

uint8_t ParseBootSector(const uint8_t* sector, size_t length, BootParameters& parameters)
{
    if (length < 0x24)
        return NotFatVolume;
    BootParameters read;
    read.bytesPerSector = Word(sector + 0x0B);
    read.sectorsPerCluster = sector[0x0D];
    read.reservedSectors = Word(sector + 0x0E);
    read.fatCount = sector[0x10];
    read.rootEntries = Word(sector + 0x11);
    read.totalSectors = Word(sector + 0x13);
    read.media = sector[0x15];
    read.sectorsPerFat = Word(sector + 0x16);
    if (read.totalSectors == 0)
        read.totalSectors = DoubleWord(sector + 0x20);

    if (read.bytesPerSector < 128 || read.bytesPerSector > 4096 || !PowerOfTwo(read.bytesPerSector))
        return NotFatVolume;
    if (!PowerOfTwo(read.sectorsPerCluster) || read.reservedSectors == 0 || read.fatCount == 0)
        return NotFatVolume;
    // A zero root size or FAT size in these fields is how FAT32 says that
    // they are kept elsewhere; FAT32 is not read here.
    if (read.rootEntries == 0 || read.sectorsPerFat == 0 || (read.media < 0xF8 && read.media != 0xF0))
        return NotFatVolume;

    read.rootDirectorySectors
        = (uint32_t { read.rootEntries } * EntrySize + read.bytesPerSector - 1) / read.bytesPerSector;
    read.firstRootSector = read.reservedSectors + uint32_t { read.fatCount } * read.sectorsPerFat;
    read.firstDataSector = read.firstRootSector + read.rootDirectorySectors;
    if (read.totalSectors <= read.firstDataSector)
        return NotFatVolume;
    read.totalClusters = (read.totalSectors - read.firstDataSector) / read.sectorsPerCluster;
    if (read.totalClusters == 0 || read.totalClusters > LargestFat16Count)
        return NotFatVolume;
    read.fat16 = read.totalClusters > LargestFat12Count;

    // The table must hold an entry for every cluster, or lookups would read
    // past it.
    uint32_t entries = read.totalClusters + 2;
    uint32_t tableBytes = read.fat16 ? entries * 2 : (entries * 3 + 1) / 2;
    if (tableBytes > uint32_t { read.sectorsPerFat } * read.bytesPerSector)
        return NotFatVolume;

    parameters = read;
    return disk_error::None;
}

DirectoryCursor StartOfDirectory(uint16_t firstCluster)
{
    DirectoryCursor cursor;
    cursor.firstCluster = firstCluster;
    cursor.cluster = firstCluster;
    return cursor;
}

FatVolume::FatVolume(FatVolume&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
    , parameters_(other.parameters_)
{
}

FatVolume& FatVolume::operator=(FatVolume&& other) noexcept
{
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        parameters_ = other.parameters_;
    }
    return *this;
}

FatVolume::~FatVolume() { Close(); }

void FatVolume::Close()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    parameters_ = {};
}

uint8_t FatVolume::Open(char letter) { return OpenPath(DiskettePath(letter)); }

uint8_t FatVolume::OpenPath(const char* path)
{
    Close();
    int descriptor;
    if (uint8_t outcome = OpenDiskImage(path, descriptor); outcome != disk_error::None)
        return outcome;
    uint8_t sector[RawSectorSize];
    uint8_t outcome = ReadDiskBytes(descriptor, 0, sector, sizeof sector);
    if (outcome == disk_error::None)
        outcome = ParseBootSector(sector, sizeof sector, parameters_);
    if (outcome != disk_error::None) {
        ::close(descriptor);
        parameters_ = {};
        return outcome;
    }
    descriptor_ = descriptor;
    return disk_error::None;
}

uint8_t FatVolume::ReadBytes(uint64_t offset, void* buffer, size_t count) const
{
    if (descriptor_ < 0)
        return disk_error::NotReady;
    return ReadDiskBytes(descriptor_, offset, buffer, count);
}

uint8_t FatVolume::ReadFatEntry(uint16_t cluster, uint16_t& value) const
{
    uint64_t table = uint64_t { parameters_.reservedSectors } * parameters_.bytesPerSector;
    uint8_t bytes[2];
    if (parameters_.fat16) {
        if (uint8_t outcome = ReadBytes(table + uint64_t { cluster } * 2, bytes, 2); outcome != disk_error::None)
            return outcome;
        value = Word(bytes);
    } else {
        if (uint8_t outcome = ReadBytes(table + cluster + cluster / 2, bytes, 2); outcome != disk_error::None)
            return outcome;
        uint16_t pair = Word(bytes);
        value = static_cast<uint16_t>(cluster & 1 ? pair >> 4 : pair & 0x0FFF);
    }
    return disk_error::None;
}

uint8_t FatVolume::NextCluster(uint16_t cluster, uint16_t& next) const
{
    next = EndOfChain;
    uint32_t lastCluster = parameters_.totalClusters + 1;
    if (cluster < 2 || cluster > lastCluster)
        return disk_error::None;
    uint16_t value;
    if (uint8_t outcome = ReadFatEntry(cluster, value); outcome != disk_error::None)
        return outcome;
    // Free, reserved, bad and end marks all end the chain; so does a link
    // that points outside the data area.
    if (value >= 2 && value <= lastCluster)
        next = value;
    return disk_error::None;
}

uint8_t FatVolume::CountFreeClusters(uint32_t& freeClusters) const
{
    freeClusters = 0;
    std::vector<uint8_t> table(size_t { parameters_.sectorsPerFat } * parameters_.bytesPerSector);
    uint64_t start = uint64_t { parameters_.reservedSectors } * parameters_.bytesPerSector;
    if (uint8_t outcome = ReadBytes(start, table.data(), table.size()); outcome != disk_error::None)
        return outcome;
    for (uint32_t cluster = 2; cluster < parameters_.totalClusters + 2; ++cluster) {
        uint16_t value;
        if (parameters_.fat16) {
            value = Word(&table[cluster * 2]);
        } else {
            uint16_t pair = Word(&table[cluster + cluster / 2]);
            value = static_cast<uint16_t>(cluster & 1 ? pair >> 4 : pair & 0x0FFF);
        }
        if (value == 0)
            ++freeClusters;
    }
    return disk_error::None;
}

uint8_t FatVolume::ReadDirectory(DirectoryCursor& cursor, DirectoryEntry& entry, bool& found) const
{
    found = false;
    const uint32_t sectorBytes = parameters_.bytesPerSector;
    const uint32_t clusterEntries = sectorBytes * parameters_.sectorsPerCluster / EntrySize;
    while (!cursor.ended) {
        uint64_t offset;
        if (cursor.firstCluster == 0) {
            if (cursor.index >= parameters_.rootEntries) {
                cursor.ended = true;
                break;
            }
            offset = uint64_t { parameters_.firstRootSector } * sectorBytes + uint64_t { cursor.index } * EntrySize;
        } else {
            if (cursor.index >= clusterEntries) {
                uint16_t next;
                if (uint8_t outcome = NextCluster(cursor.cluster, next); outcome != disk_error::None)
                    return outcome;
                if (next == EndOfChain || ++cursor.clustersRead >= parameters_.totalClusters) {
                    cursor.ended = true;
                    break;
                }
                cursor.cluster = next;
                cursor.index = 0;
            }
            if (cursor.cluster < 2 || cursor.cluster > parameters_.totalClusters + 1) {
                cursor.ended = true;
                break;
            }
            uint64_t clusterSector
                = parameters_.firstDataSector + uint64_t { cursor.cluster - 2u } * parameters_.sectorsPerCluster;
            offset = clusterSector * sectorBytes + uint64_t { cursor.index } * EntrySize;
        }

        uint8_t raw[EntrySize];
        if (uint8_t outcome = ReadBytes(offset, raw, sizeof raw); outcome != disk_error::None)
            return outcome;
        ++cursor.index;
        if (raw[0] == 0x00) {
            cursor.ended = true;
            break;
        }
        if (raw[0] == DeletedMark || (raw[11] & 0x3F) == LongNamePiece)
            continue;
        std::memcpy(entry.name, raw, sizeof entry.name);
        if (raw[0] == KanjiE5Mark)
            entry.name[0] = static_cast<char>(DeletedMark);
        entry.attribute = raw[11];
        entry.time = Word(raw + 22);
        entry.date = Word(raw + 24);
        entry.firstCluster = Word(raw + 26);
        entry.size = DoubleWord(raw + 28);
        found = true;
        return disk_error::None;
    }
    return disk_error::None;
}

uint8_t FatVolume::FindEntry(
    uint16_t directoryCluster, const char (&dosName)[11], DirectoryEntry& entry, bool& found) const
{
    DirectoryCursor cursor = StartOfDirectory(directoryCluster);
    for (;;) {
        if (uint8_t outcome = ReadDirectory(cursor, entry, found); outcome != disk_error::None || !found)
            return outcome;
        if (!(entry.attribute & VolumeLabelBit) && std::memcmp(entry.name, dosName, sizeof entry.name) == 0)
            return disk_error::None;
    }
}

} // namespace dos::host
