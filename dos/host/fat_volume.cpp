/*
 * Reads FAT12 and FAT16 volumes from a disk image or device. Opening a volume checks the boot
 * sector, derives the layout from it and loads the first FAT into memory; chain lookups and the
 * free count then work from that table, while directory entries come from the image through a
 * one-sector buffer. A directory is walked with a cursor that the caller holds, and the cursor's
 * chain remembers the clusters it has visited, so a FAT that loops cannot hold the walk. The end
 * of a directory or chain is success, not an error. The buffer changes even in const methods, so
 * concurrent directory reads of one volume would disturb each other.
 */
#include "dos/host/fat_volume.h"

#include <cstring>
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

// Put together byte by byte, since the boot sector has words at odd offsets and the disk's order
// is low byte first: 00h 02h gives 0200h, 512.
uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t DoubleWord(const uint8_t* bytes) { return Word(bytes) | static_cast<uint32_t>(Word(bytes + 2)) << 16; }

bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

// There is no case for None, which would also come out as an error number, so callers test for
// success first.
ErrorCode ErrorFromDiskError(uint8_t diskError)
{
    return diskError == NotFatVolume ? ErrorGeneralFailure : static_cast<ErrorCode>(FirstCriticalError + diskError);
}

// Works on a local copy and assigns it only after the last check, so a refused sector leaves the
// caller's parameters as they were.
uint8_t ParseBootSector(const uint8_t* sector, size_t length, BootParameters& parameters)
{
    // The furthest field read is the double word at 20h, which ends at byte 23h.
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
    // A volume too large for the 16-bit sector count has zero there and its count in the 32-bit
    // field.
    if (read.totalSectors == 0)
        read.totalSectors = DoubleWord(sector + 0x20);

    if (read.bytesPerSector < 128 || read.bytesPerSector > 4096 || !PowerOfTwo(read.bytesPerSector))
        return NotFatVolume;
    // PowerOfTwo refuses zero too, which keeps the division by sectorsPerCluster below defined.
    if (!PowerOfTwo(read.sectorsPerCluster) || read.reservedSectors == 0 || read.fatCount == 0)
        return NotFatVolume;
    // A zero root size or FAT size in these fields is how FAT32 says that
    // they are kept elsewhere; FAT32 is not read here.
    if (read.rootEntries == 0 || read.sectorsPerFat == 0 || (read.media < 0xF8 && read.media != 0xF0))
        return NotFatVolume;

    // Rounded up to whole sectors: 100 entries take 3200 bytes, which is 7 sectors of 512.
    read.rootDirectorySectors
        = (uint32_t { read.rootEntries } * EntrySize + read.bytesPerSector - 1) / read.bytesPerSector;
    read.firstRootSector = read.reservedSectors + uint32_t { read.fatCount } * read.sectorsPerFat;
    read.firstDataSector = read.firstRootSector + read.rootDirectorySectors;
    // Tested before the subtraction below, which is unsigned and would wrap to a huge cluster
    // count.
    if (read.totalSectors <= read.firstDataSector)
        return NotFatVolume;
    // With 1 reserved sector, two FATs of 9 and 224 root entries, the root starts at sector 19 and
    // the data at 33; 2880 sectors of one per cluster then leave 2847 clusters.
    read.totalClusters = (read.totalSectors - read.firstDataSector) / read.sectorsPerCluster;
    // The upper limit also keeps the highest cluster number, 65525, within the 16 bits used for
    // clusters everywhere here.
    if (read.totalClusters == 0 || read.totalClusters > LargestFat16Count)
        return NotFatVolume;
    // The count alone decides the format: 4084 clusters are FAT12, 4085 are FAT16.
    read.fat16 = read.totalClusters > LargestFat12Count;

    // The table must hold an entry for every cluster, or lookups would read
    // past it.
    uint32_t entries = read.totalClusters + 2;
    // Rounding up matters for FAT12: 2849 entries take 4273.5 bytes, and ReadFatEntry needs the
    // whole 4274th byte to read the last one.
    uint32_t tableBytes = read.fat16 ? entries * 2 : (entries * 3 + 1) / 2;
    if (tableBytes > uint32_t { read.sectorsPerFat } * read.bytesPerSector)
        return NotFatVolume;
    read.tableBytes = tableBytes;

    parameters = read;
    return disk_error::None;
}

// Cluster 0 stands for the root directory, which ReadDirectory finds by its fixed place and not
// through the chain.
DirectoryCursor StartOfDirectory(uint16_t firstCluster)
{
    DirectoryCursor cursor;
    cursor.firstCluster = firstCluster;
    cursor.chain = ClusterChain(firstCluster);
    return cursor;
}

// Marks a cluster and returns false if it was marked before. Cluster 130 is bit 2 of word 2. The
// number must lie within the volume, as nothing here checks it against the map's size.
bool ClusterChain::Visit(uint16_t cluster)
{
    uint64_t& word = visited_[cluster / 64];
    uint64_t bit = uint64_t { 1 } << (cluster % 64);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

uint8_t ClusterChain::Advance(const FatVolume& volume)
{
    // A failure also sets the ended state, so an error is reported once and later calls return
    // None; callers must look at Ended() as well.
    if (ended_)
        return disk_error::None;
    // The map is made at the first step because its size depends on the volume, which the chain
    // does not know when it is constructed.
    if (visited_.empty()) {
        // Cluster numbers stay below 65536, so the bits take 8 KB at most.
        visited_.assign((volume.Parameters().totalClusters + 2 + 63) / 64, 0);
        uint32_t lastCluster = volume.Parameters().totalClusters + 1;
        if (current_ < 2 || current_ > lastCluster) {
            ended_ = true;
            return disk_error::None;
        }
        // The start counts as visited, so that a chain 2, 3, 2 ends at 3.
        Visit(current_);
    }
    uint16_t next;
    if (uint8_t outcome = volume.NextCluster(current_, next); outcome != disk_error::None) {
        ended_ = true;
        return outcome;
    }
    // The end mark is tested first, so that it is never looked up in the map.
    if (next == FatVolume::EndOfChain || !Visit(next)) {
        ended_ = true;
        return disk_error::None;
    }
    current_ = next;
    return disk_error::None;
}

FatVolume::FatVolume(FatVolume&& other) noexcept
    : file_(std::exchange(other.file_, os::NoFile))
    , parameters_(other.parameters_)
    , table_(std::move(other.table_))
    , tableShortfall_(other.tableShortfall_)
    , sector_(std::move(other.sector_))
    , sectorNumber_(std::exchange(other.sectorNumber_, UINT64_MAX))
{
    // The handle has already been exchanged for NoFile, so this closes nothing that the new object
    // owns; it only brings the source to the closed state.
    other.Close();
}

FatVolume& FatVolume::operator=(FatVolume&& other) noexcept
{
    if (this != &other) {
        // Releases the handle held so far, which would otherwise leak when it is overwritten.
        Close();
        file_ = std::exchange(other.file_, os::NoFile);
        parameters_ = other.parameters_;
        table_ = std::move(other.table_);
        tableShortfall_ = other.tableShortfall_;
        sector_ = std::move(other.sector_);
        sectorNumber_ = std::exchange(other.sectorNumber_, UINT64_MAX);
        other.Close();
    }
    return *this;
}

FatVolume::~FatVolume() { Close(); }

// May be called on a volume that is closed already. Afterwards the table is empty and ReadFatEntry
// answers NotReady.
void FatVolume::Close()
{
    if (file_ != os::NoFile)
        os::Close(file_);
    file_ = os::NoFile;
    parameters_ = {};
    table_ = {};
    tableShortfall_ = disk_error::NotReady;
    sector_ = {};
    sectorNumber_ = UINT64_MAX;
}

uint8_t FatVolume::Open(char letter) { return OpenPath(DiskettePath(letter)); }

// The former volume is closed first, so a failed open leaves none open. A FAT that cannot be read
// does not fail the open: its error is kept for the lookups, and the root directory can still be
// read.
uint8_t FatVolume::OpenPath(const std::string& path)
{
    Close();
    if (path.empty())
        return disk_error::NotReady;
    os::File file;
    if (uint8_t outcome = os::OpenDiskImage(path, file); outcome != disk_error::None)
        return outcome;
    uint8_t sector[RawSectorSize];
    uint8_t outcome = os::ReadDiskBytes(file, 0, sector, sizeof sector);
    if (outcome == disk_error::None)
        outcome = ParseBootSector(sector, sizeof sector, parameters_);
    if (outcome != disk_error::None) {
        os::Close(file);
        parameters_ = {};
        return outcome;
    }
    // Until here the local handle had to be closed by hand; from here Close owns it. ReadBytes
    // below needs it set.
    file_ = file;

    // The table is read only as far as the image goes: a boot sector may
    // claim a FAT far larger than the diskette, and an entry past the end
    // fails as its sector would.
    uint64_t start = uint64_t { parameters_.reservedSectors } * parameters_.bytesPerSector;
    uint64_t wanted = parameters_.tableBytes;
    uint64_t end;
    tableShortfall_ = disk_error::SectorNotFound;
    // With the table at 512 and 4274 bytes long, an image of 2048 bytes leaves 1536 to read. If
    // the size cannot be told, the whole table is tried.
    if (os::DiskImageSize(file, end) && end < start + wanted)
        wanted = end > start ? end - start : 0;
    table_.resize(wanted);
    if (uint8_t failure = ReadBytes(start, table_.data(), table_.size()); failure != disk_error::None) {
        table_ = {};
        tableShortfall_ = failure;
    }
    sector_.resize(parameters_.bytesPerSector);
    return disk_error::None;
}

uint8_t FatVolume::ReadBytes(uint64_t offset, void* buffer, size_t count) const
{
    if (file_ == os::NoFile)
        return disk_error::NotReady;
    return os::ReadDiskBytes(file_, offset, buffer, count);
}

uint8_t FatVolume::ReadFatEntry(uint16_t cluster, uint16_t& value) const
{
    // A FAT12 entry takes a byte and a half; the pair of bytes that holds it
    // starts at cluster * 1.5.
    value = 0;
    size_t at = parameters_.fat16 ? size_t { cluster } * 2 : size_t { cluster } + cluster / 2;
    if (at + 2 > table_.size())
        return tableShortfall_;
    // For FAT12 bytes 03h 40h 00h at offset 3, cluster 2 reads 4003h and keeps the low 12 bits, 3;
    // cluster 3 reads 0040h at offset 4 and keeps the high 12 bits, 4.
    uint16_t pair = Word(&table_[at]);
    if (parameters_.fat16)
        value = pair;
    else
        value = static_cast<uint16_t>(cluster & 1 ? pair >> 4 : pair & 0x0FFF);
    return disk_error::None;
}

// Sets next to EndOfChain before anything else, so it holds that value on failure too.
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
    // DOS reads the whole table to count; a table cut short by the end of
    // the image fails as a whole.
    if (table_.size() < parameters_.tableBytes)
        return tableShortfall_;
    // Entries 0 and 1 of a FAT describe no cluster, so the data clusters run from 2 to
    // totalClusters + 1.
    for (uint32_t cluster = 2; cluster < parameters_.totalClusters + 2; ++cluster) {
        uint16_t value;
        if (uint8_t outcome = ReadFatEntry(static_cast<uint16_t>(cluster), value); outcome != disk_error::None)
            return outcome;
        if (value == 0)
            ++freeClusters;
    }
    return disk_error::None;
}

uint8_t FatVolume::ReadDirectoryBytes(uint64_t offset, uint8_t (&entry)[EntrySize]) const
{
    // Entries never straddle sectors: a sector's size is a power of two of
    // at least 128 bytes.
    uint64_t sector = offset / parameters_.bytesPerSector;
    if (sector != sectorNumber_) {
        // Forgotten before the read, since a failed read may leave the buffer half overwritten
        // under the old number.
        sectorNumber_ = UINT64_MAX;
        if (uint8_t outcome = ReadBytes(sector * parameters_.bytesPerSector, sector_.data(), sector_.size());
            outcome != disk_error::None)
            return outcome;
        sectorNumber_ = sector;
    }
    std::memcpy(entry, &sector_[offset % parameters_.bytesPerSector], EntrySize);
    return disk_error::None;
}

// Gives the next entry in use and moves the cursor past it. None with found false means the end;
// volume labels are returned like other entries.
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
            uint16_t cluster = cursor.chain.Current();
            // Also catches a start cluster from a damaged entry, before 2 is subtracted from it
            // below.
            if (cluster < 2 || cluster > parameters_.totalClusters + 1) {
                cursor.ended = true;
                break;
            }
            // The chain advances only when an entry beyond the cluster is wanted, so a directory
            // that ends earlier needs no FAT lookup.
            if (cursor.index >= clusterEntries) {
                uint8_t outcome = cursor.chain.Advance(*this);
                if (outcome != disk_error::None || cursor.chain.Ended()) {
                    cursor.ended = true;
                    return outcome;
                }
                cluster = cursor.chain.Current();
                cursor.index = 0;
            }
            // Data clusters are numbered from 2: with data at sector 33 and one sector per
            // cluster, cluster 5 is sector 36, and its entry 3 lies at byte 18528.
            uint64_t clusterSector
                = parameters_.firstDataSector + uint64_t { cluster - 2u } * parameters_.sectorsPerCluster;
            offset = clusterSector * sectorBytes + uint64_t { cursor.index } * EntrySize;
        }

        uint8_t raw[EntrySize];
        if (uint8_t outcome = ReadDirectoryBytes(offset, raw); outcome != disk_error::None) {
            cursor.ended = true;
            return outcome;
        }
        // Counted before the tests below, so that a skipped entry is not read again.
        ++cursor.index;
        // A zero first byte means that no entry from here on was ever used.
        if (raw[0] == 0x00) {
            cursor.ended = true;
            break;
        }
        if (raw[0] == DeletedMark || (raw[11] & 0x3F) == LongNamePiece)
            continue;
        std::memcpy(entry.name, raw, sizeof entry.name);
        // A name that really begins with E5h is stored with 05h, as E5h would mark it deleted.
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

// Compares all 11 bytes exactly, so dosName must be in the padded form the disk holds. Files and
// directories both match; a volume label of the same name does not.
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
