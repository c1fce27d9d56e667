// The FAT volume reader and the diskette drives' file services, on images
// that mkfs.fat and mtools make in a temporary directory.
#include "dos/host/drive_map.h"
#include "dos/host/fat_volume.h"
#include "dos/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using dos::host::BootParameters;
using dos::host::DirectoryEntry;
using dos::host::FatVolume;
namespace disk_error = dos::host::disk_error;

// Owns a directory under /tmp for as long as the object lives. The destructor deletes the whole
// tree, so an image path taken from it must not be used once the object is gone.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not
        // a pointer to a literal. The result points into that array, and path_ takes a copy of it.
        char pattern[] = "/tmp/fat_volume_test.XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    // EXPECT and not ASSERT, because a failed ASSERT returns from the function in a way that a
    // destructor does not allow.
    ~TemporaryDirectory() { EXPECT_EQ(std::system(("rm -rf '" + path_ + "'").c_str()), 0); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Runs one command and fails the test if its status is not 0. A failed ASSERT returns from this
// function alone: the calling test is marked failed but goes on with its next line.
void Shell(const std::string& command)
{
    // The assignment in front holds for the first command of the string and the redirections for
    // the last, so each call passes a single simple command.
    std::string quiet = "MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(quiet.c_str()), 0) << command;
}

// Makes or replaces a file of size bytes, all 'x'. The stamp is a text that touch -d understands;
// FAT keeps seconds in steps of two, so the stamps used here have even seconds.
void WriteFile(const std::string& path, size_t size, const char* stamp = nullptr)
{
    // The stream is a temporary that closes at the end of this statement. The bytes are thus on
    // file before touch sets the time; a later flush would move the time to now.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    if (stamp)
        Shell("touch -d '" + std::string(stamp) + "' '" + path + "'");
}

// Overwrites one byte of an image at an offset counted from its start. The callers close the
// volume first and open it again afterwards, so that what they check comes from the changed image.
void PatchByte(const std::string& image, uint64_t offset, uint8_t value)
{
    // Opened without O_TRUNC, which would empty the image, and without O_CREAT, so that a wrong
    // path fails here.
    int descriptor = ::open(image.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, &value, 1, static_cast<off_t>(offset)), 1);
    ::close(descriptor);
}

// The stored name is 11 characters padded with blanks, with neither a dot nor a terminator, so the
// length is given: README.TXT reads "README  TXT".
std::string Name(const DirectoryEntry& entry) { return std::string(entry.name, 11); }

// Every live entry of a directory, in stored order.
std::vector<DirectoryEntry> List(const FatVolume& volume, uint16_t firstCluster)
{
    std::vector<DirectoryEntry> entries;
    // Cluster 0 stands for the root directory, which lies outside the data clusters; a
    // subdirectory is given by its first cluster.
    auto cursor = dos::host::StartOfDirectory(firstCluster);
    for (;;) {
        DirectoryEntry entry;
        bool found;
        // EXPECT, since ASSERT can stand only in a function that returns void.
        EXPECT_EQ(volume.ReadDirectory(cursor, entry, found), disk_error::None);
        if (!found)
            return entries;
        entries.push_back(entry);
    }
}

// A 360 KB diskette: a label, a hidden system file, a read-only file, a file
// with a long name, a deleted file, and a subdirectory of 40 files, more
// than its first cluster holds.
class Diskette360 : public ::testing::Test {
protected:
    // The order of the steps fixes the order of the root entries, which the tests below address by
    // index: the label is 0, SYSTEM.BIN 1, README.TXT 2.
    void SetUp() override
    {
        image = directory.Path() + "/disk.img";
        std::string files = directory.Path() + "/files";
        ::mkdir(files.c_str(), 0755);
        // The size is in KiB: 360 gives 720 sectors of 512 bytes. -C creates the image file, and
        // -f 2 asks for two FATs.
        Shell("mkfs.fat -C -F 12 -f 2 '" + image + "' 360");
        Shell("mlabel -i '" + image + "' ::PROBEDISK");
        WriteFile(files + "/SYSTEM.BIN", 100, "1991-05-06 07:08:10");
        WriteFile(files + "/README.TXT", 1500, "2003-02-01 23:59:58");
        // The name does not fit 8.3, so mcopy stores pieces of the long name in front of a short
        // alias. Its 3 bytes still take a whole cluster.
        WriteFile(files + "/long file name.text", 3);
        WriteFile(files + "/GONE.TXT", 10);
        // -m keeps the files' modification times; without it the entries would carry the time of
        // the copy and the stamp checks would fail.
        Shell("mcopy -m -i '" + image + "' '" + files + "/SYSTEM.BIN' '" + files + "/README.TXT' '" + files
            + "/long file name.text' '" + files + "/GONE.TXT' ::/");
        Shell("mattrib -i '" + image + "' +h +s ::/SYSTEM.BIN");
        Shell("mattrib -i '" + image + "' +r ::/README.TXT");
        // Deleting frees the file's cluster again, which is why GONE.TXT does not appear in the
        // count of free clusters.
        Shell("mdel -i '" + image + "' ::/GONE.TXT");
        Shell("mmd -i '" + image + "' ::/SUB");
        std::string many;
        for (int number = 0; number < 40; ++number) {
            char name[16];
            std::snprintf(name, sizeof name, "/F%02d.DAT", number);
            WriteFile(files + name, 1);
            many += " '" + files + name + "'";
        }
        // One mcopy takes all the files in number order, so that F00.DAT follows the two dot
        // entries and F39.DAT comes last.
        Shell("mcopy -i '" + image + "'" + many + " ::/SUB");
    }

    // gtest builds a new fixture object for each test, so each has its own image and may patch it
    // without disturbing another.
    TemporaryDirectory directory;
    std::string image;
};

TEST_F(Diskette360, BootParametersOfThe360KFormat)
{
    FatVolume volume;
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    const BootParameters& boot = volume.Parameters();
    EXPECT_EQ(boot.bytesPerSector, 512);
    EXPECT_EQ(boot.sectorsPerCluster, 2);
    EXPECT_EQ(boot.reservedSectors, 1);
    EXPECT_EQ(boot.fatCount, 2);
    EXPECT_EQ(boot.sectorsPerFat, 2);
    EXPECT_EQ(boot.rootEntries, 112);
    EXPECT_EQ(boot.totalSectors, 720u);
    // The reserved sector, two FATs of 2 sectors and the root's 112 * 32 / 512 = 7 sectors make
    // 12. The other 708 sectors, two to a cluster, are 354 clusters.
    EXPECT_EQ(boot.totalClusters, 354u);
    EXPECT_FALSE(boot.fat16);

    // 354 clusters less one each for the four files still there, the long
    // name's included, and the 40 one-byte files, and the two that SUB takes.
    uint32_t freeClusters;
    ASSERT_EQ(volume.CountFreeClusters(freeClusters), disk_error::None);
    // In order: SYSTEM.BIN, README.TXT (1500 bytes in clusters of 1024), the long name's file, SUB
    // (42 entries of 32 bytes, 1344 bytes) and the 40 small files. That leaves 308; the label
    // takes no cluster.
    EXPECT_EQ(freeClusters, 354u - 1 - 2 - 1 - 2 - 40);
}

TEST_F(Diskette360, RootEntriesAsStored)
{
    FatVolume volume;
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    std::vector<DirectoryEntry> root = List(volume, 0);
    // The deleted file and the long name's pieces are not entries.
    std::vector<std::string> names;
    for (const auto& entry : root)
        names.push_back(Name(entry));
    ASSERT_EQ(names.size(), 5u);
    // A label fills the 11 characters as one run, with no split into name and extension.
    EXPECT_EQ(names[0], "PROBEDISK  ");
    EXPECT_EQ(root[0].attribute, dos::attribute::VolumeLabel);
    EXPECT_EQ(names[1], "SYSTEM  BIN");
    EXPECT_EQ(root[1].attribute, dos::attribute::Archive | dos::attribute::Hidden | dos::attribute::System);
    EXPECT_EQ(root[1].size, 100u);
    // A packed date has the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
    // below: 11 << 9 | 5 << 5 | 6 is 5798.
    EXPECT_EQ(root[1].date, (1991 - 1980) << 9 | 5 << 5 | 6);
    // A packed time has the hour from bit 11 up, the minute from bit 5 and half the seconds below,
    // so 10 seconds are stored as 5.
    EXPECT_EQ(root[1].time, 7 << 11 | 8 << 5 | 5);
    EXPECT_EQ(names[2], "README  TXT");
    EXPECT_EQ(root[2].attribute, dos::attribute::Archive | dos::attribute::ReadOnly);
    // Only the part before the number is compared, since the number is up to mtools.
    EXPECT_EQ(names[3].substr(0, 7), "LONGFI~");
    EXPECT_EQ(names[4], "SUB        ");
    // Just the directory bit is asked for; other bits that mtools may set do not matter.
    EXPECT_EQ(root[4].attribute & dos::attribute::Directory, dos::attribute::Directory);
}

// Walks SUB over its two clusters, then bends the first cluster's FAT entry back to itself and
// walks again, to show that a damaged chain cannot keep a listing going for ever.
TEST_F(Diskette360, SubdirectoryAcrossClusters)
{
    FatVolume volume;
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    DirectoryEntry sub;
    bool found;
    ASSERT_EQ(
        volume.FindEntry(0, { 'S', 'U', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' }, sub, found), disk_error::None);
    ASSERT_TRUE(found);
    std::vector<DirectoryEntry> entries = List(volume, sub.firstCluster);
    // ".", "..", then the 40 files; 32 entries fit in a cluster.
    ASSERT_EQ(entries.size(), 42u);
    EXPECT_EQ(Name(entries[0]), ".          ");
    EXPECT_EQ(Name(entries[1]), "..         ");
    EXPECT_EQ(entries[1].firstCluster, 0); // the parent is the root
    EXPECT_EQ(Name(entries[41]), "F39     DAT");

    // A chain that loops back on itself still ends: the first cluster, full
    // of entries, is made to follow itself.
    const BootParameters& boot = volume.Parameters();
    // The first FAT follows the reserved sectors: one sector of 512 bytes, so it starts at byte
    // 512. Only this copy is patched below; the second FAT keeps the old link.
    uint64_t table = uint64_t { boot.reservedSectors } * boot.bytesPerSector;
    uint16_t first = sub.firstCluster;
    // FAT12 packs two entries into three bytes, so entry n begins at byte n + n / 2: entry 4 at
    // byte 6, entry 5 at byte 7, in whose upper half it starts.
    uint64_t at = table + first + first / 2;
    // The offset and the cluster are worked out before this, as boot refers to the volume's own
    // parameters.
    volume.Close();
    {
        // The inner block closes the stream, and so writes out its buffer, before the volume is
        // opened again.
        std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
        char pair[2];
        file.seekg(static_cast<std::streamoff>(at));
        file.read(pair, 2);
        // Each char goes through uint8_t first: where char is signed, a byte of 80h or more would
        // otherwise spread ones over the upper bits of the word.
        uint16_t word = static_cast<uint16_t>(static_cast<uint8_t>(pair[0]) | static_cast<uint8_t>(pair[1]) << 8);
        // An odd cluster has the upper 12 bits of the word and an even one the lower 12; the four
        // bits left over belong to the neighbour and are kept. For cluster 5, a word FFFFh becomes
        // 005Fh.
        word = first & 1 ? static_cast<uint16_t>((word & 0x000F) | first << 4)
                         : static_cast<uint16_t>((word & 0xF000) | first);
        pair[0] = static_cast<char>(word & 0xFF);
        pair[1] = static_cast<char>(word >> 8);
        // The read has moved the position on by two bytes, and a file stream needs a seek between
        // reading and writing.
        file.seekp(static_cast<std::streamoff>(at));
        file.write(pair, 2);
    }
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    // The walk ends where the chain meets itself: the first cluster's 32
    // entries, each once.
    entries = List(volume, first);
    ASSERT_EQ(entries.size(), 32u);
    // The first cluster holds the two dot entries and 30 files, so its last entry, index 31, is
    // F29.DAT.
    EXPECT_EQ(Name(entries[31]), "F29     DAT");
}

TEST_F(Diskette360, MarksInTheFirstNameByte)
{
    FatVolume volume;
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    // The root starts at sector 5, byte 2560. With 32 bytes to an entry, SYSTEM.BIN's is at 2592
    // and README.TXT's at 2624, and the name is the first field of an entry.
    uint64_t root = uint64_t { volume.Parameters().firstRootSector } * volume.Parameters().bytesPerSector;
    volume.Close();
    // Entry 1 is SYSTEM.BIN: 05h stands for a name that starts with E5h.
    // Then a zero byte at README.TXT ends the directory there.
    int systemIndex = 1, readmeIndex = 2;
    PatchByte(image, root + 32 * systemIndex, 0x05);
    PatchByte(image, root + 32 * readmeIndex, 0x00);
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    std::vector<DirectoryEntry> entries = List(volume, 0);
    // The label and SYSTEM.BIN. The entries stored after README.TXT are still in the image, but
    // the zero byte hides them.
    ASSERT_EQ(entries.size(), 2u);
    // Without the cast a signed char would compare as a negative number and not as E5h.
    EXPECT_EQ(static_cast<uint8_t>(entries[1].name[0]), 0xE5);
    EXPECT_EQ(Name(entries[1]).substr(1), "YSTEM  BIN");
}

// The same reader on 16-bit FAT entries, where mkfs.fat picks the cluster size; the expected
// counts are therefore worked out from the boot parameters.
TEST(FatVolume, Fat16Volume)
{
    TemporaryDirectory directory;
    std::string image = directory.Path() + "/disk16.img";
    Shell("mkfs.fat -C -F 16 '" + image + "' 16384");
    Shell("mmd -i '" + image + "' ::/DEEP");
    WriteFile(directory.Path() + "/BIG.BIN", 5000);
    Shell("mcopy -i '" + image + "' '" + directory.Path() + "/BIG.BIN' ::/DEEP");

    FatVolume volume;
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    const BootParameters& boot = volume.Parameters();
    EXPECT_TRUE(boot.fat16);
    // A volume with fewer than 4085 clusters counts as FAT12, so this one has to lie above that
    // bound.
    EXPECT_GT(boot.totalClusters, 4084u);
    uint32_t clusterBytes = uint32_t { boot.sectorsPerCluster } * boot.bytesPerSector;
    uint32_t freeClusters;
    ASSERT_EQ(volume.CountFreeClusters(freeClusters), disk_error::None);
    // Rounds up to whole clusters: with clusters of 2048 bytes, 5000 bytes take (5000 + 2047) /
    // 2048 = 3. The directory DEEP takes the one more that is subtracted below.
    uint32_t bigClusters = (5000 + clusterBytes - 1) / clusterBytes;
    EXPECT_EQ(freeClusters, boot.totalClusters - 1 - bigClusters);

    DirectoryEntry deep, big;
    bool found;
    // FindEntry looks for one name in one directory, so a path is followed step by step: DEEP from
    // the root, then BIG.BIN from DEEP's first cluster.
    ASSERT_EQ(
        volume.FindEntry(0, { 'D', 'E', 'E', 'P', ' ', ' ', ' ', ' ', ' ', ' ', ' ' }, deep, found), disk_error::None);
    ASSERT_TRUE(found);
    ASSERT_EQ(
        volume.FindEntry(deep.firstCluster, { 'B', 'I', 'G', ' ', ' ', ' ', ' ', ' ', 'B', 'I', 'N' }, big, found),
        disk_error::None);
    ASSERT_TRUE(found);
    EXPECT_EQ(big.size, 5000u);
    // The file's chain is as long as its size needs.
    uint32_t length = 1;
    // The length starts at 1 for the first cluster and grows with each link followed; the break at
    // the end of the chain skips the increment. A chain of 3 clusters gives two links and then
    // EndOfChain.
    for (uint16_t cluster = big.firstCluster, next;; cluster = next, ++length) {
        ASSERT_EQ(volume.NextCluster(cluster, next), disk_error::None);
        if (next == FatVolume::EndOfChain)
            break;
    }
    EXPECT_EQ(length, bigClusters);
}

TEST(FatVolume, WhatIsNoVolume)
{
    TemporaryDirectory directory;
    const std::string zeros = directory.Path() + "/zeros.img";
    const std::string shortImage = directory.Path() + "/short.img";
    const std::string fifo = directory.Path() + "/fifo";
    // 368640 bytes are 720 sectors, the size of a 360 KB diskette, so the refusal comes from the
    // contents and not from the length.
    std::ofstream(zeros, std::ios::binary) << std::string(368640, '\0');
    // 100 bytes are less than a sector, so not even the boot sector can be read whole.
    WriteFile(shortImage, 100);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The paths are std::string and not const char*, as the joined ones are temporaries that would
    // be gone before the loop.
    const struct {
        std::string path;
        uint8_t outcome;
    } cases[] = {
        { zeros, dos::host::NotFatVolume },
        { shortImage, disk_error::SectorNotFound },
        { directory.Path() + "/missing.img", disk_error::NotReady },
        { directory.Path(), disk_error::GeneralFailure }, // a directory is no disk
        { fifo, disk_error::GeneralFailure }, // and a FIFO is not read, nor waited for
        { "", disk_error::NotReady },
    };
    for (const auto& test : cases) {
        FatVolume volume;
        EXPECT_EQ(volume.OpenPath(test.path.c_str()), test.outcome) << test.path;
        EXPECT_FALSE(volume.IsOpen());
    }
}

TEST(FatVolume, BootSectorChecks)
{
    // A 360 KB boot sector, then one field at a time spoilt.
    uint8_t good[512] = {};
    // The boot sector's words are little-endian: 00h 02h is 0200h, 512, and the sector count D0h
    // 02h below is 02D0h, 720.
    good[0x0B] = 0x00, good[0x0C] = 0x02; // 512 bytes per sector
    good[0x0D] = 2; // sectors per cluster
    good[0x0E] = 1; // reserved
    good[0x10] = 2; // FATs
    good[0x11] = 112; // root entries
    good[0x13] = 0xD0, good[0x14] = 0x02; // 720 sectors
    good[0x15] = 0xFD;
    good[0x16] = 2; // sectors per FAT
    BootParameters parameters;
    // The last two bytes are left zero: a boot sector is accepted without the 55h AAh mark.
    ASSERT_EQ(dos::host::ParseBootSector(good, sizeof good, parameters), disk_error::None);
    EXPECT_EQ(parameters.totalClusters, 354u);
    // One reserved sector and two FATs of 2 put the root at sector 5; its 112 entries fill 7
    // sectors, so the data starts at 12.
    EXPECT_EQ(parameters.firstRootSector, 5u);
    EXPECT_EQ(parameters.firstDataSector, 12u);

    // Each case changes one byte, so the other byte of a word stays: 01h at 0Bh gives 513 bytes
    // per sector, and 03h at 0Fh gives 0301h = 769 reserved sectors of 720. A FAT of one sector
    // has room for 341 entries of 12 bits, fewer than the clusters need.
    const struct {
        const char* title;
        int offset;
        uint8_t value;
    } spoilt[] = {
        { "sector size not a power of two", 0x0B, 0x01 },
        { "three sectors per cluster", 0x0D, 3 },
        { "no sectors per cluster", 0x0D, 0 },
        { "no reserved sector", 0x0E, 0 },
        { "no FAT", 0x10, 0 },
        { "no root entries (FAT32)", 0x11, 0 },
        { "no sectors per FAT (FAT32)", 0x16, 0 },
        { "a FAT too small for the clusters", 0x16, 1 },
        { "an unknown media byte", 0x15, 0x12 },
        { "more reserved sectors than sectors", 0x0F, 0x03 },
    };
    for (const auto& test : spoilt) {
        uint8_t sector[512];
        // Each case starts from a new copy of the good sector, so that no earlier damage can cause
        // its refusal.
        std::memcpy(sector, good, sizeof sector);
        sector[test.offset] = test.value;
        EXPECT_EQ(dos::host::ParseBootSector(sector, sizeof sector, parameters), dos::host::NotFatVolume) << test.title;
    }
}

// A FAT12 volume of 17 one-sector clusters whose first FAT the test fills:
// the boot sector, the FAT, a root sector and the data, 20 sectors.
class HandMadeVolume : public ::testing::Test {
protected:
    // Fills the bytes in memory only; a test sets its FAT entries and then calls Write before it
    // opens the image. One sector each for boot, FAT and root (16 * 32 = 512 bytes) leaves 17 of
    // the 20 for data.
    void SetUp() override
    {
        image = directory.Path() + "/hand.img";
        bytes.assign(20 * 512, 0);
        bytes[0x0B] = 0x00, bytes[0x0C] = 0x02;
        bytes[0x0D] = 1; // sectors per cluster
        bytes[0x0E] = 1; // reserved
        bytes[0x10] = 1; // FATs
        bytes[0x11] = 16; // root entries
        bytes[0x13] = 20; // sectors
        bytes[0x15] = 0xF8;
        bytes[0x16] = 1; // sectors per FAT
    }
    // Sets a 12-bit FAT entry in memory and keeps the neighbour's four bits. The value must fit in
    // 12 bits, as it is not masked. SetEntry(2, 3) and then SetEntry(3, 4) on an empty table leave
    // the bytes 03h 40h 00h from offset 515 on.
    void SetEntry(uint16_t cluster, uint16_t value)
    {
        size_t at = 512 + cluster + cluster / 2;
        uint16_t pair = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        pair = cluster & 1 ? static_cast<uint16_t>((pair & 0x000F) | value << 4)
                           : static_cast<uint16_t>((pair & 0xF000) | value);
        bytes[at] = static_cast<uint8_t>(pair);
        bytes[at + 1] = static_cast<uint8_t>(pair >> 8);
    }
    // Replaces the image with the first length bytes, which may be no more than bytes holds. The
    // temporary stream closes here, so the image can be opened at once.
    void Write(size_t length)
    {
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), length);
    }

    TemporaryDirectory directory;
    std::string image;
    std::vector<uint8_t> bytes;
};

TEST_F(HandMadeVolume, ChainsEndAtLoopsMarksAndTheVolumesEdge)
{
    using Links = std::vector<std::pair<uint16_t, uint16_t>>;
    // Clusters are numbered from 2, so the 17 of this volume are 2 to 18, and 19 is the first
    // number past them. The length counts the first cluster too; a link to a cluster whose own
    // entry is free still counts that cluster.
    const struct {
        const char* title;
        uint16_t first;
        Links links;
        uint32_t length;
    } cases[] = {
        { "an end mark", 2, { { 2, 3 }, { 3, 4 }, { 4, 0xFFF } }, 3 },
        { "a cluster linked to itself", 5, { { 5, 5 } }, 1 },
        { "a loop back to the first", 2, { { 2, 3 }, { 3, 4 }, { 4, 2 } }, 3 },
        { "a loop into the middle", 2, { { 2, 3 }, { 3, 4 }, { 4, 3 } }, 3 },
        { "a bad cluster", 2, { { 2, 3 }, { 3, 0xFF7 } }, 2 },
        { "a reserved value", 2, { { 2, 0xFF0 } }, 1 },
        { "a free entry", 2, { { 2, 3 } }, 2 },
        { "a link past the last cluster", 2, { { 2, 19 } }, 1 },
        { "a link to cluster 1", 2, { { 2, 1 } }, 1 },
        { "the last cluster", 18, { { 18, 0xFFF } }, 1 },
    };
    for (const auto& test : cases) {
        // Clears the FAT sector alone: links of the case before must go, while the boot sector has
        // to stay.
        std::fill(bytes.begin() + 512, bytes.begin() + 1024, 0);
        for (auto [cluster, value] : test.links)
            SetEntry(cluster, value);
        Write(bytes.size());
        FatVolume volume;
        ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
        ASSERT_EQ(volume.Parameters().totalClusters, 17u);
        dos::host::ClusterChain chain(test.first);
        uint32_t length = 1;
        for (;;) {
            // Advance either moves to the next cluster or marks the chain ended. For 2, 3, 4 and
            // back to 3, two calls move on and the third ends it, which gives 3.
            ASSERT_EQ(chain.Advance(volume), disk_error::None) << test.title;
            if (chain.Ended())
                break;
            ++length;
            // No chain can visit more than the 17 clusters, so a loop that is missed fails here
            // and does not hang the test.
            ASSERT_LE(length, 17u) << test.title;
        }
        EXPECT_EQ(length, test.length) << test.title;
    }
}

// Shows that a volume opens although most of its table is missing, and that the error comes only
// when a sector past the image's end is needed.
TEST_F(HandMadeVolume, ATableBeyondTheImageIsNotRead)
{
    // The boot sector gives FATs of 65535 sectors of 4 KiB, 256 MiB each, for
    // 60000 clusters; the image holds the boot sector and two more sectors.
    bytes.resize(3 * 4096);
    bytes[0x0B] = 0x00, bytes[0x0C] = 0x10;
    // A zero in the 16-bit sector count sends the reader to the 32-bit count at 20h, which this
    // volume needs.
    bytes[0x13] = 0, bytes[0x14] = 0;
    bytes[0x16] = 0xFF, bytes[0x17] = 0xFF;
    // The volume's sectors, a double word in the boot sector's byte order,
    // little-endian, whatever the host's.
    uint32_t sectors = 1 + 0xFFFF + 1 + 60000;
    for (int index = 0; index < 4; ++index)
        bytes[0x20 + index] = static_cast<uint8_t>(sectors >> 8 * index);
    // The FAT starts at the second sector, byte 1000h. Entries 0 and 1 stand for no cluster, and
    // the first byte repeats the media byte F8h; entry n is at 1000h + 2n.
    bytes[0x1000] = 0xF8, bytes[0x1001] = 0xFF, bytes[0x1002] = 0xFF, bytes[0x1003] = 0xFF;
    bytes[0x1004] = 0x03, bytes[0x1005] = 0x00; // cluster 2 links to 3
    Write(bytes.size());
    FatVolume volume;
    ASSERT_EQ(volume.OpenPath(image.c_str()), disk_error::None);
    EXPECT_TRUE(volume.Parameters().fat16);
    uint32_t freeClusters;
    // The entries of 60000 clusters reach over 30 sectors of the table, and the image holds the
    // first two.
    EXPECT_EQ(volume.CountFreeClusters(freeClusters), disk_error::SectorNotFound);
    uint16_t next;
    ASSERT_EQ(volume.NextCluster(2, next), disk_error::None);
    EXPECT_EQ(next, 3);
    // The entry lies 120000 bytes into the table, in its sector 29, far past the image; cluster
    // 2's, above, is in the first sector.
    EXPECT_EQ(volume.NextCluster(60000, next), disk_error::SectorNotFound);
    // The root lies past the end of the image.
    DirectoryEntry entry;
    bool found;
    EXPECT_EQ(volume.FindEntry(0, { 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' }, entry, found),
        disk_error::SectorNotFound);
}

// --- The file services on drive A ------------------------------------------

class DriveA : public Diskette360 {
protected:
    void SetUp() override
    {
        // The base's SetUp comes first, since it sets the image's path, which the environment
        // variable then takes.
        Diskette360::SetUp();
        ::setenv("BATCHLEVEL_DRIVE_A", image.c_str(), 1);
    }
    // The environment belongs to the whole process, so a variable left set would point later tests
    // at an image that the fixture has deleted.
    void TearDown() override { ::unsetenv("BATCHLEVEL_DRIVE_A"); }
};

// Collects the names that FindFirst and FindNext give for a pattern, in the order found.
// firstOutcome gets FindFirst's own result, so a caller can tell an error from a search that ran
// to its end.
std::vector<std::string> Search(const char* pattern, uint8_t mask, dos::ErrorCode* firstOutcome = nullptr)
{
    std::vector<std::string> names;
    dos::SearchRecord record {};
    // The record carries the mask in and the search's state from call to call, and the search puts
    // the found attribute into this same word. The mask is therefore set once, before FindFirst.
    record.attributeWord = mask;
    dos::ErrorCode outcome = dos::FindFirst(pattern, record);
    if (firstOutcome)
        *firstOutcome = outcome;
    while (outcome == dos::Success) {
        names.push_back(record.name);
        outcome = dos::FindNext(record);
    }
    return names;
}

using Names = std::vector<std::string>;

TEST_F(DriveA, SearchesSelectByMask)
{
    // A mask lets hidden (02h), system (04h) and directory (10h) entries in beside the plain
    // files; README.TXT is found with mask 0 although it is read-only. The label bit 08h alone
    // gives just the label, whose 11 characters get a dot after the eighth: PROBEDIS.K. "*."
    // matches names without an extension, here the dot entries.
    const struct {
        const char* pattern;
        uint8_t mask;
        Names names;
    } cases[] = {
        { "A:\\*.*", 0x00, { "README.TXT" } },
        { "A:\\*.*", 0x27, { "SYSTEM.BIN", "README.TXT" } },
        { "a:/*.*", 0x37, { "SYSTEM.BIN", "README.TXT", "SUB" } },
        { "A:*.*", 0x08, { "PROBEDIS.K" } },
        { "A:\\*.*", 0x3F, { "PROBEDIS.K", "SYSTEM.BIN", "README.TXT", "SUB" } },
        { "A:\\SUB\\*.", 0x10, { ".", ".." } },
        { "A:\\SUB\\F3?.*", 0x00,
            { "F30.DAT", "F31.DAT", "F32.DAT", "F33.DAT", "F34.DAT", "F35.DAT", "F36.DAT", "F37.DAT", "F38.DAT",
                "F39.DAT" } },
        { "A:\\SUB\\..\\*.TXT", 0x00, { "README.TXT" } },
    };
    for (const auto& test : cases) {
        Names found = Search(test.pattern, test.mask);
        // The long name's alias is left out of the comparison.
        std::erase_if(found, [](const std::string& name) { return name.starts_with("LONGFI~"); });
        // The mask is widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(found, test.names) << test.pattern << " mask " << int { test.mask };
    }
}

TEST_F(DriveA, SearchRecordAndOpenGiveTheStoredStamp)
{
    dos::SearchRecord record {};
    // SYSTEM.BIN is hidden and a system file, so the mask must have both bits for the search to
    // find it.
    record.attributeWord = 0x27;
    ASSERT_EQ(dos::FindFirst("A:\\SYSTEM.BIN", record), dos::Success);
    // Archive 20h, system 04h and hidden 02h.
    EXPECT_EQ(record.foundAttribute, 0x26);
    // Unary + reads a packed field into a value; a reference to it could be
    // misaligned.
    EXPECT_EQ(+record.attributeWord, 0x26);
    EXPECT_EQ(+record.size, 100u);
    EXPECT_EQ(+record.stamp.year, 1991);
    EXPECT_EQ(+record.stamp.second, 10);

    dos::OpenResult opened = dos::OpenFile("A:\\README.TXT", 0);
    ASSERT_EQ(opened.error, dos::Success);
    dos::FileStamp stamp;
    ASSERT_EQ(dos::GetFileDateTime(opened.handle, stamp), dos::Success);
    EXPECT_EQ(stamp.year, 2003);
    EXPECT_EQ(stamp.month, 2);
    EXPECT_EQ(stamp.day, 1);
    EXPECT_EQ(stamp.hour, 23);
    EXPECT_EQ(stamp.minute, 59);
    EXPECT_EQ(stamp.second, 58);
    EXPECT_EQ(dos::CloseFile(opened.handle), dos::Success);
}

TEST_F(DriveA, ErrorsOnTheVolume)
{
    // The drive can be read but not written: opening for writing, creating and deleting are all
    // refused with access denied, and so is opening a directory. A missing directory, or a file
    // used as one, gives path not found instead.
    EXPECT_EQ(dos::OpenFile("A:\\NOPE.TXT", 0).error, dos::ErrorFileNotFound);
    EXPECT_EQ(dos::OpenFile("A:\\SUB", 0).error, dos::ErrorAccessDenied);
    EXPECT_EQ(dos::OpenFile("A:\\README.TXT", 2).error, dos::ErrorAccessDenied);
    EXPECT_EQ(dos::OpenFile("A:\\NODIR\\README.TXT", 0).error, dos::ErrorPathNotFound);
    EXPECT_EQ(dos::OpenFile("A:\\README.TXT\\X", 0).error, dos::ErrorPathNotFound);
    EXPECT_EQ(dos::CreateNewFile("A:\\NEW.TXT").error, dos::ErrorAccessDenied);
    EXPECT_EQ(dos::CreateFile("A:\\README.TXT").error, dos::ErrorAccessDenied);
    EXPECT_EQ(dos::DeleteFile("A:\\README.TXT"), dos::ErrorAccessDenied);

    dos::ErrorCode outcome;
    // Three failures to keep apart: a step above the root and a wildcard in the directory part are
    // path errors, while a good path with no match reports no more files.
    EXPECT_TRUE(Search("A:\\..\\*.*", 0x37, &outcome).empty());
    EXPECT_EQ(outcome, dos::ErrorPathNotFound);
    EXPECT_TRUE(Search("A:\\S*\\*.*", 0x37, &outcome).empty());
    EXPECT_EQ(outcome, dos::ErrorPathNotFound);
    EXPECT_TRUE(Search("A:\\*.XYZ", 0x37, &outcome).empty());
    EXPECT_EQ(outcome, dos::ErrorNoMoreFiles);

    ::setenv("BATCHLEVEL_DRIVE_A", (directory.Path() + "/missing.img").c_str(), 1);
    // The variable was changed in the middle of the test, and the next call already goes by the
    // new path, with nothing to close or reset.
    EXPECT_TRUE(Search("A:\\*.*", 0x37, &outcome).empty());
    EXPECT_EQ(outcome, dos::ErrorDriveNotReady);
    EXPECT_EQ(dos::OpenFile("A:\\README.TXT", 0).error, dos::ErrorDriveNotReady);
}

TEST_F(DriveA, RawSectorReads)
{
    // Room for two sectors, the most that any call below asks for.
    uint8_t sectors[2 * 512];
    ASSERT_EQ(dos::host::ReadDisketteSectors('A', 0, 2, sectors), disk_error::None);
    EXPECT_EQ(sectors[510], 0x55);
    EXPECT_EQ(sectors[511], 0xAA);
    // The drive letter may be in either case. Sectors count from 0, so 719 is the last of the 720.
    EXPECT_EQ(dos::host::ReadDisketteSectors('a', 719, 1, sectors), disk_error::None);
    // The run starts inside the diskette but its second sector lies past the end, and the whole
    // request fails.
    EXPECT_EQ(dos::host::ReadDisketteSectors('A', 719, 2, sectors), disk_error::SectorNotFound);
    EXPECT_EQ(dos::host::ReadDisketteSectors('A', 720, 1, sectors), disk_error::SectorNotFound);
    EXPECT_EQ(dos::host::ReadDisketteSectors('C', 0, 1, sectors), disk_error::NotReady);

    ::setenv("BATCHLEVEL_DRIVE_B", "", 1);
    EXPECT_EQ(dos::host::DisketteDriveCount(), 1);
    EXPECT_EQ(dos::host::ReadDisketteSectors('B', 0, 1, sectors), disk_error::NotReady);
    ::setenv("BATCHLEVEL_DRIVE_B", image.c_str(), 1);
    // The same image can stand in both drives. DriveA's TearDown clears only drive A's variable,
    // so the test removes B's itself.
    EXPECT_EQ(dos::host::DisketteDriveCount(), 2);
    ::unsetenv("BATCHLEVEL_DRIVE_B");
}

} // namespace
