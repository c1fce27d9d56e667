// Fuzzes the FAT reader and drive A's file services with the input as the
// diskette image: every directory reachable from the root is walked, every
// file's chain followed, and the services search, open and read the volume
// as the programs do.
#include "dos/host/fat_volume.h"
#include "dos/services.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using dos::host::DirectoryEntry;
using dos::host::FatVolume;

// The image lives in a memory file, which drive A names by its descriptor.
int imageFile = -1;
char imagePath[64];

// Walks every directory reachable from the root once, whatever links the
// entries make between them, and follows every file's chain.
void WalkVolume(const FatVolume& volume)
{
    std::vector<bool> walked(size_t { volume.Parameters().totalClusters } + 2);
    std::vector<uint16_t> pending { 0 };
    while (!pending.empty()) {
        auto cursor = dos::host::StartOfDirectory(pending.back());
        pending.pop_back();
        for (;;) {
            DirectoryEntry entry;
            bool found;
            if (volume.ReadDirectory(cursor, entry, found) != 0 || !found)
                break;
            if (entry.attribute & dos::attribute::Directory) {
                if (entry.firstCluster < walked.size() && !walked[entry.firstCluster]) {
                    walked[entry.firstCluster] = true;
                    pending.push_back(entry.firstCluster);
                }
                continue;
            }
            dos::host::ClusterChain chain(entry.firstCluster);
            uint32_t length = 1;
            while (chain.Advance(volume) == 0 && !chain.Ended())
                if (++length > volume.Parameters().totalClusters)
                    std::abort(); // a chain longer than the volume has looped
        }
    }
}

// Searches a directory through the services, opening each file found and
// going one level down into each subdirectory.
void SearchDirectory(const std::string& directory, int depth)
{
    std::string pattern = directory + "*.*";
    dos::SearchRecord record {};
    record.attributeWord = 0x3F;
    std::string subdirectories[4];
    int subdirectoryCount = 0;
    for (dos::ErrorCode outcome = dos::FindFirst(pattern.c_str(), record); outcome == dos::Success;
         outcome = dos::FindNext(record)) {
        std::string name = directory + record.name;
        if (record.foundAttribute & dos::attribute::Directory) {
            if (record.name[0] != '.' && subdirectoryCount < 4)
                subdirectories[subdirectoryCount++] = name + "\\";
            continue;
        }
        dos::OpenResult opened = dos::OpenFile(name.c_str(), 0);
        if (opened.error == dos::Success) {
            dos::FileStamp stamp;
            dos::GetFileDateTime(opened.handle, stamp);
            dos::CloseFile(opened.handle);
        }
    }
    if (depth < 3)
        for (int index = 0; index < subdirectoryCount; ++index)
            SearchDirectory(subdirectories[index], depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    imageFile = ::memfd_create("diskette", 0);
    if (imageFile < 0)
        std::abort();
    std::snprintf(imagePath, sizeof imagePath, "/proc/self/fd/%d", imageFile);
    ::setenv("BATCHLEVEL_DRIVE_A", imagePath, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (::ftruncate(imageFile, 0) != 0 || ::pwrite(imageFile, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();

    FatVolume volume;
    if (volume.OpenPath(imagePath) == 0) {
        uint32_t freeClusters;
        volume.CountFreeClusters(freeClusters);
        WalkVolume(volume);
    }

    SearchDirectory("A:\\", 0);
    dos::GetDiskFreeSpace('A');
    static uint8_t sectors[2 * 512];
    dos::DiskReadBlock block { 2, 0, 'A', 0 };
    dos::AbsoluteDiskRead(block, sectors);
    return 0;
}
