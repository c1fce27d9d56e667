// The sort behind WILDROLL's listing: it takes 8-character keys in any
// number and gives them back in ascending order of their unsigned bytes,
// equal keys included, within a fixed key area that it is handed.
//
// Keys collect in the area. When the area is full, its keys are sorted and
// written as one run to the work file; at the end the runs are merged, in
// several passes when there are more runs than the area can buffer at once.
// The sort never allocates: the area is all the memory it has, and the work
// file goes through the file services of the DOS layer only.
//
// A run is put in order in one of two ways, which give the same order, that
// of Before in key_sort.cpp. On DOS, where memory is the limit and the sort
// takes a few percent of a run's instructions, a heapsort orders the keys in
// place, so that the area holds as many as it can. In an area of a megabyte
// or more, where time is the limit, a radix sort orders them by their bytes
// through scratch keys behind them: the area then holds two thirds as many
// keys, and the merge compares keys as numbers.
#pragma once

#include "dos/services.h"

#include <stdint.h>

namespace wildroll {

constexpr int KeyWidth = 8;

struct NameKey {
    char Text[KeyWidth];
};

enum class RunOrder : uint8_t { InPlace, ThroughScratch };

// The smallest area that is sorted through scratch keys. Every area that
// DOS gives is smaller: a .COM program has 64 KiB in all.
constexpr uint32_t ScratchOrderArea = 1u << 20;

constexpr RunOrder RunOrderFor(uint32_t size)
{
    return size >= ScratchOrderArea ? RunOrder::ThroughScratch : RunOrder::InPlace;
}

enum class SortOutcome : uint8_t {
    Done,
    NoMemory,
    WorkFileNotCreated,
    WorkFileNotWritten,
    WorkFileNotRead,
};

class KeySort {
public:
    // area and size give the key area; workFileName is a name field as the
    // file services take it. Neither is copied: both must outlive the sort.
    KeySort(uint8_t* area, uint32_t size, const char* workFileName)
        : KeySort(area, size, workFileName, RunOrderFor(size))
    {
    }
    // The same with the way of ordering a run given, for the tests that
    // hold both ways to the same order.
    KeySort(uint8_t* area, uint32_t size, const char* workFileName, RunOrder order);

    // Takes one key. Fails only when the area cannot hold a single key, when
    // it cannot merge the run that the key makes the sort write, or when the
    // work file cannot be made or written.
    SortOutcome Release(const NameKey& key);

    // Ends the collection and orders the keys. Call it once, after the last
    // Release.
    SortOutcome Order();

    // Gives the next key in ascending order; more is false once every key
    // has been given back.
    SortOutcome Return(NameKey& key, bool& more);

    // Closes and deletes the work file if the sort made one. Safe to call
    // at any point, also after a failure, and more than once.
    void End();

    // How many keys fit into the area at once.
    uint32_t Capacity() const { return capacity; }
    bool UsedWorkFile() const { return workFile != dos::NoHandle; }

private:
    // Where a merge pass reads one of its runs.
    struct RunCursor {
        uint32_t nextOnDisk; // keys of the run read from the work file so far
        uint32_t head; // next key in the run's buffer, counted from buffers
        uint32_t left; // keys in the run's buffer from head on
        uint32_t runIndex; // the run within the pass's input
    };

    // Orders the count keys at the start of an area that holds capacity
    // keys; the answer is where they stand in order.
    using RunSorter = NameKey* (*)(NameKey* keys, uint32_t count, uint32_t capacity);
    // Takes the smallest key at the head of the current merge's inputs, as
    // TakeSmallest describes.
    using MergeStep = SortOutcome (*)(KeySort& sort, NameKey& key, bool& more);

    SortOutcome WriteRun();
    SortOutcome WriteKeys(const NameKey* keys, uint32_t count, uint32_t& filePosition);
    uint32_t FanIn(bool withOutput) const;
    SortOutcome StartMerge(uint32_t firstRun, uint32_t runCount, uint32_t slotKeys);
    SortOutcome Refill(uint32_t input);
    static SortOutcome TakeSmallest(KeySort& sort, NameKey& key, bool& more);
    static SortOutcome TakeSmallestNumber(KeySort& sort, NameKey& key, bool& more);
    // A node of the tree of the merge of numbers, and the place in its
    // buffer of the leaf of the same number.
    struct TreeNode {
        uint64_t number;
        const NameKey* next;
        uint32_t leaf;
    };
    TreeNode* Tree() const;
    void PlayTree(TreeNode* tree) const;
    SortOutcome MergePass();
    void SiftDown(uint32_t slot);
    bool HeadBefore(uint32_t left, uint32_t right) const;

    uint8_t* areaStart;
    uint32_t areaSize;
    NameKey* keys;
    uint32_t capacity;
    RunSorter sortRun;
    MergeStep takeSmallest;
    const char* workFileName;
    dos::Handle workFile = dos::NoHandle;

    uint32_t held = 0; // keys in the area during the collection
    uint32_t given = 0; // keys handed back from memory after the ordering
    uint32_t total = 0; // keys released in all
    bool merging = false;

    // The merge: its input runs lie in the region that starts at readBase,
    // each runLength keys long but the last; its output goes to the other
    // region. During the collection, runCount counts the runs written.
    uint32_t readBase = 0;
    uint32_t writeBase = 0;
    uint32_t runLength = 0;
    uint32_t runCount = 0;

    // The current merge's inputs: their cursors, a heap of their numbers
    // ordered by the key at the head of each, and one buffer of slotKeys
    // keys for each input, all carved out of the area. An input leaves the
    // heap when its run is used up.
    RunCursor* cursors = nullptr;
    uint32_t* heap = nullptr;
    uint32_t heapSize = 0;
    NameKey* buffers = nullptr;
    uint32_t slotKeys = 0;
    uint32_t firstRun = 0;
};

} // namespace wildroll
