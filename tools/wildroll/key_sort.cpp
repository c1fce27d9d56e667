#include "tools/wildroll/key_sort.h"

namespace wildroll {
namespace {

constexpr uint32_t KeyBytes = sizeof(NameKey);

// A DOS read or write moves at most 65535 bytes; a transfer is cut into
// pieces of whole keys below that.
constexpr uint32_t TransferKeys = 65535 / KeyBytes;

// The work file holds two regions of every key, and its offsets must stay
// within what a DOS seek takes.
constexpr uint32_t KeyLimit = 0x7FFFFFFF / (2 * KeyBytes);

// A merge prefers buffers of at least this many keys for each run, so that
// the work file is read in pieces of a few sectors; in a very small area it
// makes do with one key for each.
constexpr uint32_t PreferredSlotKeys = 64;
constexpr uint32_t SlotChoices[] = { PreferredSlotKeys, 1 };

// The order of the keys: whether left comes before right. The first byte
// in which they differ decides, compared unsigned.
bool Before(const NameKey& left, const NameKey& right)
{
    for (int index = 0; index < KeyWidth; ++index)
        if (left.Text[index] != right.Text[index])
            return static_cast<uint8_t>(left.Text[index]) < static_cast<uint8_t>(right.Text[index]);
    return false;
}

// The key as a number whose most significant byte is its first, so that
// numbers compare as Before compares keys. A 64-bit host builds it with one
// load; 16-bit code would need dozens of instructions, so DOS never does.
uint64_t NumberOf(const NameKey& key)
{
    // Spelt out byte by byte, the compiler sees the one load of a byte-swapped
    // number in it; a loop hides that.
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.Text);
    return uint64_t { bytes[0] } << 56 | uint64_t { bytes[1] } << 48 | uint64_t { bytes[2] } << 40
        | uint64_t { bytes[3] } << 32 | uint64_t { bytes[4] } << 24 | uint64_t { bytes[5] } << 16
        | uint64_t { bytes[6] } << 8 | uint64_t { bytes[7] };
}

void SiftKeys(NameKey* keys, uint32_t root, uint32_t count)
{
    NameKey moving = keys[root];
    for (;;) {
        uint32_t child = 2 * root + 1;
        if (child >= count)
            break;
        if (child + 1 < count && Before(keys[child], keys[child + 1]))
            ++child;
        if (!Before(moving, keys[child]))
            break;
        keys[root] = keys[child];
        root = child;
    }
    keys[root] = moving;
}

// Heapsort: in place, and bounded in time whatever order the keys come in.
NameKey* SortInPlace(NameKey* keys, uint32_t count, uint32_t)
{
    if (count < 2)
        return keys;
    for (uint32_t root = count / 2; root-- > 0;)
        SiftKeys(keys, root, count);
    for (uint32_t end = count - 1; end > 0; --end) {
        NameKey largest = keys[0];
        keys[0] = keys[end];
        keys[end] = largest;
        SiftKeys(keys, 0, end);
    }
    return keys;
}

constexpr uint32_t ByteValues = 256;
// The radix sort's counts: a row for each byte position, and the starts of
// the groups of each level of the parting, one more than a row.
constexpr uint32_t CountWords = KeyWidth * ByteValues;
constexpr uint32_t StartWords = KeyWidth * (ByteValues + 1);
constexpr uint32_t CountBytes = (CountWords + StartWords) * sizeof(uint32_t);

// A group of at most this many keys is sorted by one pass for each of its
// varying positions: with its scratch keys it takes a megabyte, which the
// second-level cache of a processor of the last few years holds, and a
// larger group is parted first, since a parting costs about what a pass
// does and leaves groups that are cheaper to sort.
constexpr uint32_t CachedGroupKeys = 1u << 16;

uint8_t ByteAt(const NameKey& key, int position) { return static_cast<uint8_t>(key.Text[position]); }

// The positions from first on where the count keys do not all have the same
// byte, as a mask with bit p for position p. A byte that every key has is
// the same in the AND and in the OR of all keys.
unsigned VaryingPositions(const NameKey* keys, uint32_t count, int first)
{
    uint64_t all = ~uint64_t { 0 };
    uint64_t any = 0;
    for (uint32_t index = 0; index < count; ++index) {
        uint64_t number = NumberOf(keys[index]);
        all &= number;
        any |= number;
    }
    uint64_t differing = all ^ any;
    unsigned varying = 0;
    for (int position = first; position < KeyWidth; ++position)
        if ((differing >> (56 - 8 * position)) & 0xFF)
            varying |= 1u << position;
    return varying;
}

// Clears row and counts the bytes at position of count keys into it.
void CountByte(const NameKey* keys, uint32_t count, int position, uint32_t* row)
{
    for (uint32_t value = 0; value < ByteValues; ++value)
        row[value] = 0;
    for (uint32_t index = 0; index < count; ++index)
        ++row[ByteAt(keys[index], position)];
}

// Turns the counts of row into the places where the keys of each value go.
void PlacesFromCounts(uint32_t* row)
{
    uint32_t place = 0;
    for (uint32_t value = 0; value < ByteValues; ++value) {
        uint32_t keysOfValue = row[value];
        row[value] = place;
        place += keysOfValue;
    }
}

// Sorts a group that fits into the cache from its last varying position to
// its first, each pass moving the keys, in their order so far, between the
// group and the scratch keys by their byte at that position. A pass also
// counts the bytes of the next position for the pass after it: the counts
// do not depend on the order of the keys, and the keys are read anyway.
void SortCachedGroup(NameKey* keys, uint32_t count, unsigned varying, NameKey* scratch, uint32_t* counts)
{
    int position = KeyWidth - 1;
    while (!(varying & (1u << position)))
        --position;
    uint32_t* row = counts;
    uint32_t* nextRow = counts + ByteValues;
    CountByte(keys, count, position, row);
    NameKey* from = keys;
    NameKey* to = scratch;
    for (;;) {
        int next = position - 1;
        while (next >= 0 && !(varying & (1u << next)))
            --next;
        // The last pass counts its own position again, into a row that
        // nothing reads, so that one loop serves every pass.
        int counted = next >= 0 ? next : position;
        PlacesFromCounts(row);
        for (uint32_t value = 0; value < ByteValues; ++value)
            nextRow[value] = 0;
        for (uint32_t index = 0; index < count; ++index) {
            to[row[ByteAt(from[index], position)]++] = from[index];
            ++nextRow[ByteAt(from[index], counted)];
        }
        NameKey* passed = to;
        to = from;
        from = passed;
        if (next < 0)
            break;
        position = next;
        uint32_t* nextCounts = nextRow;
        nextRow = row;
        row = nextCounts;
    }
    if (from != keys)
        for (uint32_t index = 0; index < count; ++index)
            keys[index] = from[index];
}

void MoveToPlaces(const NameKey* from, uint32_t count, int position, NameKey* to, uint32_t* row)
{
    for (uint32_t index = 0; index < count; ++index)
        to[row[ByteAt(from[index], position)]++] = from[index];
}

// Parts count keys by their byte at position, the keys of each value
// together and the values in ascending order, and gives the start of each
// part in starts, one more than a row: part v runs from starts[v] to
// starts[v + 1]. The scratch keys must hold half of the keys, rounded up.
//
// The keys are moved through the scratch keys, never swapped in place,
// since a swap waits for the key that the last one displaced; that also
// parts a group that the scratch keys cannot hold. The group's second half
// moves to the scratch keys, each value's keys together, and its first half,
// the same way, to the end of the group, which that has freed; both halves
// then go to their places in the group value by value. Neither half's keys
// are overwritten before they have moved: the first half's part of a value
// moves forward, never past the start of the next value's part of it, since
// the second half, at least as long, comes between them.
void PartGroup(NameKey* keys, uint32_t count, int position, NameKey* scratch, uint32_t* rows, uint32_t* starts)
{
    uint32_t headKeys = count / 2;
    uint32_t tailKeys = count - headKeys;
    uint32_t* headPlaces = rows;
    uint32_t* tailPlaces = rows + ByteValues;
    const NameKey* tail = keys + headKeys;
    // The halves are counted side by side: keys that follow each other often
    // have the same byte, and an increment of a count waits for the last one
    // of the same count, so that two rows keep two such chains apart.
    for (uint32_t value = 0; value < ByteValues; ++value)
        headPlaces[value] = tailPlaces[value] = 0;
    for (uint32_t index = 0; index < headKeys; ++index) {
        ++headPlaces[ByteAt(keys[index], position)];
        ++tailPlaces[ByteAt(tail[index], position)];
    }
    if (tailKeys > headKeys)
        ++tailPlaces[ByteAt(tail[headKeys], position)];
    PlacesFromCounts(headPlaces);
    PlacesFromCounts(tailPlaces);
    // A value's part in the group starts behind the keys of smaller values
    // in both halves.
    for (uint32_t value = 0; value < ByteValues; ++value)
        starts[value] = headPlaces[value] + tailPlaces[value];
    starts[ByteValues] = count;
    NameKey* movedHead = keys + tailKeys;
    MoveToPlaces(tail, tailKeys, position, scratch, tailPlaces);
    MoveToPlaces(keys, headKeys, position, movedHead, headPlaces);
    uint32_t headFrom = 0;
    uint32_t tailFrom = 0;
    for (uint32_t value = 0; value < ByteValues; ++value) {
        uint32_t to = starts[value];
        for (; headFrom < headPlaces[value]; ++headFrom)
            keys[to++] = movedHead[headFrom];
        for (; tailFrom < tailPlaces[value]; ++tailFrom)
            keys[to++] = scratch[tailFrom];
    }
}

// Puts count keys that agree before position first in the order of Before.
//
// A group that fits into the cache is sorted by SortCachedGroup. A larger
// group is parted by its first position where the keys differ, and each
// part is then sorted the same way: the keys of a large folder's names share
// their first few bytes in few ways, so that one to three partings make
// parts that fit into the cache.
void SortGroup(NameKey* keys, uint32_t count, int first, NameKey* scratch, uint32_t scratchKeys, uint32_t* counts,
    uint32_t* starts)
{
    if (count < 2)
        return;
    unsigned varying = VaryingPositions(keys, count, first);
    if (varying == 0)
        return;
    while (!(varying & (1u << first)))
        ++first;
    if (count <= CachedGroupKeys && count <= scratchKeys) {
        SortCachedGroup(keys, count, varying, scratch, counts);
        return;
    }
    PartGroup(keys, count, first, scratch, counts, starts);
    for (uint32_t value = 0; value < ByteValues; ++value)
        SortGroup(keys + starts[value], starts[value + 1] - starts[value], first + 1, scratch, scratchKeys, counts,
            starts + ByteValues + 1);
}

// The radix sort of a run. The area keeps room for half as many keys
// again behind the capacity keys, then the counts; all of that room behind
// the run's keys is its scratch, which is half of a full run or more, as a
// parting needs: the capacity is even.
NameKey* SortThroughScratch(NameKey* keys, uint32_t count, uint32_t capacity)
{
    uint32_t room = capacity + capacity / 2;
    auto* counts = reinterpret_cast<uint32_t*>(keys + room);
    SortGroup(keys, count, 0, keys + count, room - count, counts, counts + CountWords);
    return keys;
}

uint32_t Smaller(uint32_t left, uint32_t right) { return left < right ? left : right; }

uint32_t CeilingQuotient(uint32_t dividend, uint32_t divisor) { return dividend / divisor + (dividend % divisor != 0); }

constexpr uint32_t NoLeaf = 0xFFFFFFFF;

} // namespace

KeySort::KeySort(uint8_t* area, uint32_t size, const char* name, RunOrder order)
    : areaStart(area)
    , areaSize(size)
    , keys(nullptr)
    , capacity(0)
    , sortRun(SortInPlace)
    , takeSmallest(TakeSmallest)
    , workFileName(name)
{
    // A merge keeps its cursors and heap in the area, so the area is used
    // from its first byte aligned for them on.
    uintptr_t start = reinterpret_cast<uintptr_t>(area);
    uintptr_t aligned = (start + alignof(RunCursor) - 1) & ~uintptr_t { alignof(RunCursor) - 1 };
    uint32_t skipped = static_cast<uint32_t>(aligned - start);
    if (area != nullptr && size > skipped) {
        areaStart = reinterpret_cast<uint8_t*>(aligned);
        areaSize = size - skipped;
        keys = reinterpret_cast<NameKey*>(areaStart);
        capacity = areaSize / KeyBytes;
    }
    // Through scratch keys, the area holds the keys, half as many scratch
    // keys and the counts of the radix sort. An even number of keys makes
    // the scratch keys half of a full run exactly, not half a key short.
    if (order == RunOrder::ThroughScratch && keys != nullptr) {
        capacity = areaSize > CountBytes ? (areaSize - CountBytes) / (KeyBytes + KeyBytes / 2) & ~uint32_t { 1 } : 0;
        sortRun = SortThroughScratch;
        takeSmallest = TakeSmallestNumber;
        // The merge of numbers keeps its tree at the end of the area, which
        // the merges' buffers then leave to it: the scratch keys and counts
        // of the run sort lie there, and every run is sorted before the
        // first merge starts. The tree needs a node for each input of the
        // widest merge that the whole area could start, and the rest of the
        // area starts none wider.
        if (capacity > 0)
            areaSize -= FanIn(false) * sizeof(TreeNode) + alignof(TreeNode);
    }
}

SortOutcome KeySort::Release(const NameKey& key)
{
    if (capacity == 0)
        return SortOutcome::NoMemory;
    if (total == KeyLimit)
        return SortOutcome::WorkFileNotWritten;
    if (held == capacity) {
        if (auto outcome = WriteRun(); outcome != SortOutcome::Done)
            return outcome;
    }
    keys[held++] = key;
    ++total;
    return SortOutcome::Done;
}

SortOutcome KeySort::WriteRun()
{
    // Whether the area can merge a run is known before the run is written:
    // a final merge takes at most FanIn(false) runs, and only an area that
    // also holds a merge pass's output buffer makes more fit. So a run that
    // no merge could take fails here, and an area that can merge nothing
    // fails at the first key that needs the work file, before it is made.
    if (FanIn(true) == 0 && runCount >= FanIn(false))
        return SortOutcome::NoMemory;
    if (!UsedWorkFile()) {
        // A file of this name left behind by an earlier run, or put there
        // on purpose, goes first; the creation then insists on a new file,
        // so the keys never land in anything that stood there before.
        dos::DeleteFile(workFileName);
        dos::PrepareWorkFileGuard();
        auto created = dos::CreateNewFile(workFileName);
        // DOS 2 has no Create New; Create, right after the delete, comes
        // closest to it.
        if (created.error == dos::ErrorInvalidFunction)
            created = dos::CreateFile(workFileName);
        if (created.error != dos::Success)
            return SortOutcome::WorkFileNotCreated;
        workFile = created.handle;
        dos::GuardWorkFile(workFileName, workFile);
    }
    const NameKey* run = sortRun(keys, held, capacity);
    uint32_t filePosition = (total - held) * KeyBytes;
    auto outcome = WriteKeys(run, held, filePosition);
    held = 0;
    ++runCount;
    return outcome;
}

SortOutcome KeySort::WriteKeys(const NameKey* from, uint32_t count, uint32_t& filePosition)
{
    if (dos::Seek(workFile, static_cast<int32_t>(filePosition), dos::SeekOrigin::Start).error != dos::Success)
        return SortOutcome::WorkFileNotWritten;
    while (count > 0) {
        uint32_t piece = Smaller(count, TransferKeys);
        uint16_t bytes = static_cast<uint16_t>(piece * KeyBytes);
        auto written = dos::Write(workFile, from, bytes);
        // A short write means a full disk.
        if (written.error != dos::Success || written.count != bytes)
            return SortOutcome::WorkFileNotWritten;
        from += piece;
        count -= piece;
        filePosition += bytes;
    }
    return SortOutcome::Done;
}

SortOutcome KeySort::Order()
{
    if (!UsedWorkFile()) {
        // The keys stay where the sort leaves them: no merge follows, and
        // nothing else needs the area.
        keys = sortRun(keys, held, capacity);
        return SortOutcome::Done;
    }
    if (held > 0) {
        if (auto outcome = WriteRun(); outcome != SortOutcome::Done)
            return outcome;
    }

    // The runs written so far fill the first region; a merge pass reads one
    // region and writes the other, so the work file never holds more than
    // two copies of the keys. WriteRun wrote no more runs than the area can
    // merge.
    readBase = 0;
    writeBase = total * KeyBytes;
    runLength = capacity;
    uint32_t finalFanIn = FanIn(false);
    while (runCount > finalFanIn) {
        if (auto outcome = MergePass(); outcome != SortOutcome::Done)
            return outcome;
    }
    merging = true;
    return StartMerge(0, runCount, 0);
}

// The largest number of runs that one merge can take at once: each needs a
// cursor, a heap entry and a buffer, and a pass that writes its result
// needs one more buffer for it.
uint32_t KeySort::FanIn(bool withOutput) const
{
    constexpr uint32_t InputBytes = sizeof(RunCursor) + sizeof(uint32_t);
    for (uint32_t slot : SlotChoices) {
        uint32_t outputBytes = withOutput ? slot * KeyBytes : 0;
        if (areaSize <= outputBytes)
            continue;
        uint32_t inputs = (areaSize - outputBytes) / (slot * KeyBytes + InputBytes);
        if (inputs >= 2)
            return inputs;
    }
    return 0;
}

// Shares the area among count runs, from run first on, and an output
// buffer when outputs is 1: buffers first, so that they stay aligned, then
// the cursors and the heap.
SortOutcome KeySort::StartMerge(uint32_t first, uint32_t count, uint32_t outputs)
{
    constexpr uint32_t InputBytes = sizeof(RunCursor) + sizeof(uint32_t);
    firstRun = first;
    slotKeys = (areaSize - count * InputBytes) / ((count + outputs) * KeyBytes);
    buffers = keys;
    cursors = reinterpret_cast<RunCursor*>(areaStart + (count + outputs) * slotKeys * KeyBytes);
    heap = reinterpret_cast<uint32_t*>(cursors + count);
    heapSize = 0;
    for (uint32_t input = 0; input < count; ++input) {
        cursors[input] = RunCursor { 0, 0, 0, first + input };
        if (auto outcome = Refill(input); outcome != SortOutcome::Done)
            return outcome;
        if (cursors[input].left > 0)
            heap[heapSize++] = input;
    }
    for (uint32_t slot = heapSize / 2; slot-- > 0;)
        SiftDown(slot);
    return SortOutcome::Done;
}

SortOutcome KeySort::Refill(uint32_t input)
{
    RunCursor& cursor = cursors[input];
    uint32_t runStart = cursor.runIndex * runLength;
    uint32_t length = Smaller(runLength, total - runStart);
    uint32_t count = Smaller(length - cursor.nextOnDisk, slotKeys);
    cursor.head = input * slotKeys;
    cursor.left = 0;
    if (count == 0)
        return SortOutcome::Done;

    uint32_t filePosition = readBase + (runStart + cursor.nextOnDisk) * KeyBytes;
    if (dos::Seek(workFile, static_cast<int32_t>(filePosition), dos::SeekOrigin::Start).error != dos::Success)
        return SortOutcome::WorkFileNotRead;
    uint32_t bytesLeft = count * KeyBytes;
    auto* at = reinterpret_cast<uint8_t*>(buffers + cursor.head);
    while (bytesLeft > 0) {
        uint16_t piece = static_cast<uint16_t>(Smaller(bytesLeft, TransferKeys * KeyBytes));
        auto got = dos::Read(workFile, at, piece);
        if (got.error != dos::Success || got.count == 0)
            return SortOutcome::WorkFileNotRead;
        at += got.count;
        bytesLeft -= got.count;
    }
    cursor.nextOnDisk += count;
    cursor.left = count;
    return SortOutcome::Done;
}

bool KeySort::HeadBefore(uint32_t left, uint32_t right) const
{
    return Before(buffers[cursors[left].head], buffers[cursors[right].head]);
}

void KeySort::SiftDown(uint32_t slot)
{
    uint32_t moving = heap[slot];
    for (;;) {
        uint32_t child = 2 * slot + 1;
        if (child >= heapSize)
            break;
        if (child + 1 < heapSize && HeadBefore(heap[child + 1], heap[child]))
            ++child;
        if (!HeadBefore(heap[child], moving))
            break;
        heap[slot] = heap[child];
        slot = child;
    }
    heap[slot] = moving;
}

// Gives the smallest key at the head of the inputs and moves that input on;
// more is false once every input is used up.
SortOutcome KeySort::TakeSmallest(KeySort& sort, NameKey& key, bool& more)
{
    more = sort.heapSize > 0;
    if (!more)
        return SortOutcome::Done;
    uint32_t input = sort.heap[0];
    RunCursor& cursor = sort.cursors[input];
    key = sort.buffers[cursor.head++];
    if (--cursor.left == 0) {
        if (auto outcome = sort.Refill(input); outcome != SortOutcome::Done)
            return outcome;
        if (cursor.left == 0)
            sort.heap[0] = sort.heap[--sort.heapSize];
    }
    if (sort.heapSize > 0)
        sort.SiftDown(0);
    return SortOutcome::Done;
}

// The merge of the host's numbers. The inputs' head keys play in a tree of
// losers, whose leaves are the inputs that are not used up, in the order of
// the heap array: each node keeps the number of the key that lost the match
// there, and node 0 the winner, the smallest head. The key that follows the
// winner in its input then plays only the nodes on the way from its leaf to
// the top, with one comparison of numbers at each and no branch to guess,
// however many inputs there are. An input that is used up leaves, and the
// rest play the tree anew.
//
// Node n also keeps where leaf n stands in its buffer: its key in the tree
// has left the buffer, and next points behind it.
KeySort::TreeNode* KeySort::Tree() const
{
    uintptr_t end = reinterpret_cast<uintptr_t>(areaStart + areaSize);
    return reinterpret_cast<TreeNode*>((end + alignof(TreeNode) - 1) & ~uintptr_t { alignof(TreeNode) - 1 });
}

// Plays every leaf's key up the empty tree: a key that reaches an empty
// node waits there for the winner of the node's other side, and the winner
// of each match goes on up, so that every node sees the winners of both its
// sides.
void KeySort::PlayTree(TreeNode* tree) const
{
    uint32_t leafCount = heapSize;
    for (uint32_t node = 0; node < leafCount; ++node)
        tree[node].leaf = NoLeaf;
    for (uint32_t leaf = 0; leaf < leafCount; ++leaf) {
        uint64_t number = NumberOf(tree[leaf].next[-1]);
        uint32_t from = leaf;
        uint32_t node = (leafCount + leaf) / 2;
        for (; node > 0 && tree[node].leaf != NoLeaf; node /= 2) {
            if (tree[node].number < number) {
                uint64_t winner = tree[node].number;
                uint32_t winnerLeaf = tree[node].leaf;
                tree[node].number = number;
                tree[node].leaf = from;
                number = winner;
                from = winnerLeaf;
            }
        }
        tree[node].number = number;
        tree[node].leaf = from;
    }
}

// TakeSmallest for the runs sorted through scratch keys, which compares the
// heads as numbers in the tree. held is 0 until a merge's first key has
// played the tree, and again once the merge is used up.
SortOutcome KeySort::TakeSmallestNumber(KeySort& sort, NameKey& key, bool& more)
{
    TreeNode* tree = sort.Tree();
    uint32_t leafCount = sort.heapSize;
    more = leafCount > 0;
    if (!more) {
        sort.held = 0;
        return SortOutcome::Done;
    }
    if (sort.held == 0) {
        for (uint32_t leaf = 0; leaf < leafCount; ++leaf)
            tree[leaf].next = sort.buffers + sort.cursors[sort.heap[leaf]].head + 1;
        sort.PlayTree(tree);
        sort.held = 1;
    }
    uint32_t leaf = tree[0].leaf;
    const NameKey* at = tree[leaf].next;
    key = at[-1];
    RunCursor& cursor = sort.cursors[sort.heap[leaf]];
    if (at == sort.buffers + cursor.head + cursor.left) {
        // The buffer is used up: Refill starts it again from its first key.
        if (auto outcome = sort.Refill(sort.heap[leaf]); outcome != SortOutcome::Done)
            return outcome;
        if (cursor.left > 0) {
            tree[leaf].next = sort.buffers + cursor.head + 1;
        } else {
            --sort.heapSize;
            sort.heap[leaf] = sort.heap[sort.heapSize];
            tree[leaf].next = tree[sort.heapSize].next;
        }
        sort.PlayTree(tree);
        return SortOutcome::Done;
    }
    uint64_t number = NumberOf(*at);
    tree[leaf].next = at + 1;
    // The loser stays at the node and the winner goes on. The leaves are
    // chosen with masks: a compiler turns a plain choice between them into
    // a branch, which misses for about every second key.
    for (uint32_t node = (leafCount + leaf) / 2; node > 0; node /= 2) {
        uint64_t other = tree[node].number;
        uint32_t otherLeaf = tree[node].leaf;
        uint32_t swapped = (leaf ^ otherLeaf) & -static_cast<uint32_t>(other < number);
        tree[node].number = number > other ? number : other;
        number = number > other ? other : number;
        tree[node].leaf = otherLeaf ^ swapped;
        leaf ^= swapped;
    }
    tree[0].number = number;
    tree[0].leaf = leaf;
    return SortOutcome::Done;
}

// Merges every group of fanIn neighbouring runs into one run of the other
// region, so that the runs become fanIn times as long and as many fewer.
SortOutcome KeySort::MergePass()
{
    // WriteRun wrote more runs than a final merge takes only where a pass
    // can merge at least two, and a pass runs only while more are left.
    uint32_t fanIn = Smaller(FanIn(true), runCount);
    uint32_t outputPosition = writeBase;
    for (uint32_t first = 0; first < runCount; first += fanIn) {
        uint32_t count = Smaller(fanIn, runCount - first);
        if (auto outcome = StartMerge(first, count, 1); outcome != SortOutcome::Done)
            return outcome;
        NameKey* output = buffers + count * slotKeys;
        uint32_t filled = 0;
        for (;;) {
            bool more = false;
            if (auto outcome = takeSmallest(*this, output[filled], more); outcome != SortOutcome::Done)
                return outcome;
            if (more)
                ++filled;
            if (filled == slotKeys || (!more && filled > 0)) {
                if (auto outcome = WriteKeys(output, filled, outputPosition); outcome != SortOutcome::Done)
                    return outcome;
                filled = 0;
            }
            if (!more)
                break;
        }
    }

    uint32_t region = readBase;
    readBase = writeBase;
    writeBase = region;
    runLength = runLength > total / fanIn ? total : runLength * fanIn;
    runCount = CeilingQuotient(runCount, fanIn);
    return SortOutcome::Done;
}

SortOutcome KeySort::Return(NameKey& key, bool& more)
{
    if (merging)
        return takeSmallest(*this, key, more);
    more = given < held;
    if (more)
        key = keys[given++];
    return SortOutcome::Done;
}

void KeySort::End()
{
    if (!UsedWorkFile())
        return;
    dos::CloseFile(workFile);
    dos::DeleteFile(workFileName);
    dos::ReleaseWorkFile();
    workFile = dos::NoHandle;
}

} // namespace wildroll
