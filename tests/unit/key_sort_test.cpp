// The key sort of WILDROLL, run in a scratch directory with areas of a few
// keys, so that its runs, its merge passes and its work file are all used
// with a handful of names.
#include "ordinary_user.h"
#include "tools/wildroll/key_sort.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using wildroll::KeySort;
using wildroll::NameKey;
using wildroll::RunOrder;
using wildroll::SortOutcome;

constexpr char WorkFileName[] = "WILDROLL.$$$";

// Every test runs in a directory of its own, which is its current
// directory: the sort makes its work file there.
class KeySortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = fs::current_path();
        char pattern[] = "/tmp/key_sort_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        fs::current_path(directory);
    }

    void TearDown() override
    {
        fs::current_path(original);
        chmod(directory.c_str(), 0700);
        fs::remove_all(directory);
    }

    bool WorkFileExists() const { return fs::exists(fs::symlink_status(directory / WorkFileName)); }

    fs::path original;
    fs::path directory;
};

NameKey KeyOf(const std::string& text)
{
    NameKey key;
    std::memset(key.Text, ' ', sizeof key.Text);
    std::memcpy(key.Text, text.data(), std::min(text.size(), sizeof key.Text));
    return key;
}

std::string TextOf(const NameKey& key) { return std::string(key.Text, sizeof key.Text); }

// Releases every key, orders them and takes them all back; the first
// outcome other than Done ends the run and is returned.
SortOutcome RunSort(KeySort& sort, const std::vector<std::string>& keys, std::vector<std::string>& returned)
{
    for (const auto& text : keys)
        if (auto outcome = sort.Release(KeyOf(text)); outcome != SortOutcome::Done)
            return outcome;
    if (auto outcome = sort.Order(); outcome != SortOutcome::Done)
        return outcome;
    for (;;) {
        NameKey key;
        bool more = false;
        if (auto outcome = sort.Return(key, more); outcome != SortOutcome::Done)
            return outcome;
        if (!more)
            return SortOutcome::Done;
        returned.push_back(TextOf(key));
    }
}

std::vector<std::string> Sorted(std::vector<std::string> keys)
{
    for (auto& key : keys)
        key = TextOf(KeyOf(key));
    // std::string compares its characters as unsigned bytes.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Keys from a simple generator that repeats values and uses bytes above
// 7Fh, so that order, duplicates and unsigned comparison all show.
std::vector<std::string> MixedKeys(int count)
{
    std::vector<std::string> keys;
    uint32_t state = 12345;
    for (int index = 0; index < count; ++index) {
        state = state * 1103515245u + 12345u;
        std::string key;
        for (int position = 0; position < 8; ++position)
            key += static_cast<char>("AB.-~ \x80\xE9"[(state >> (3 * position + 5)) & 7]);
        keys.push_back(key);
    }
    return keys;
}

struct OrderCase {
    const char* title;
    uint32_t areaBytes;
    uint32_t areaOffset; // the area starts this many bytes into the buffer
    std::vector<std::string> keys;
    bool usesWorkFile;
};

TEST_F(KeySortTest, GivesEveryKeyBackInAscendingUnsignedOrder)
{
    std::vector<std::string> descending;
    for (int index = 300; index > 0; --index)
        descending.push_back(std::string(1, 'N').append(std::to_string(index)));
    const std::vector<OrderCase> cases = {
        { "few keys stay in memory", 4096, 0, { "B", "A", "ABCDEFG.", "ABCDEFG-", "ABCDEFGH", "A" }, false },
        { "a full area needs no work file", 80, 0, MixedKeys(10), false },
        { "one key more makes two runs", 80, 0, MixedKeys(11), true },
        { "many runs of one-key buffers merge in several passes", 80, 0, MixedKeys(1000), true },
        { "buffers of many keys merge in several passes", 4096, 0, MixedKeys(100000), true },
        { "descending input", 200, 0, descending, true },
        { "equal keys are all kept", 120, 0, std::vector<std::string>(500, "SAME.TXT"), true },
        { "an area that starts unaligned, of an odd size", 203, 3, MixedKeys(777), true },
        // The radix sort parts a group of more keys than fit into the cache
        // by its first varying byte before it sorts the parts: in a large
        // area, and in one that a run fills, which leaves scratch keys for
        // just half of the run.
        { "a large run parted in memory", 12u << 20, 0, MixedKeys(300000), false },
        { "full large runs parted, then merged", 4u << 20, 0, MixedKeys(400000), true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        std::vector<uint8_t> buffer(test.areaOffset + test.areaBytes);
        KeySort sort(buffer.data() + test.areaOffset, test.areaBytes, WorkFileName);
        std::vector<std::string> returned;
        EXPECT_EQ(RunSort(sort, test.keys, returned), SortOutcome::Done);
        EXPECT_EQ(sort.UsedWorkFile(), test.usesWorkFile);
        EXPECT_EQ(WorkFileExists(), test.usesWorkFile);
        sort.End();
        EXPECT_FALSE(WorkFileExists());
        EXPECT_EQ(returned, Sorted(test.keys));
    }
}

// Keys whose bytes come from a small alphabet behind a common start of
// prefix bytes, so that most pairs of keys are equal up to a late byte and
// a radix sort meets positions where every key has the same byte.
std::vector<std::string> PrefixedKeys(int count, int prefix, uint32_t seed)
{
    std::vector<std::string> keys;
    uint32_t state = seed;
    for (int index = 0; index < count; ++index) {
        std::string key = std::string(prefix, 'F');
        for (int position = prefix; position < 8; ++position) {
            state = state * 1103515245u + 12345u;
            key += "0\xFF \x01"[(state >> 16) & 3];
        }
        keys.push_back(key);
    }
    return keys;
}

// Keys of any bytes at all.
std::vector<std::string> RandomKeys(int count, uint32_t seed)
{
    std::vector<std::string> keys;
    uint32_t state = seed;
    for (int index = 0; index < count; ++index) {
        std::string key;
        for (int position = 0; position < 8; ++position) {
            state = state * 1103515245u + 12345u;
            key += static_cast<char>(state >> 24);
        }
        keys.push_back(key);
    }
    return keys;
}

// The two ways of ordering a run give the order of the keys' unsigned
// bytes, for every number of keys up to what the area holds (one run, in
// memory) and on to several runs merged from the work file: a few runs, and
// more than one merge takes, so that merge passes run first, one of them
// with a last group of a single run. The radix sort parts a full run
// through scratch keys for half of it, so its area holds an even number of
// keys: an area made for an odd number holds one key less.
TEST_F(KeySortTest, BothWaysOfOrderingARunGiveTheSameOrder)
{
    struct Way {
        RunOrder order;
        uint32_t areaBytes;
    };
    // The radix sort's area keeps room for its counts and half as many
    // scratch keys again.
    constexpr uint32_t CountBytes = (8 * 256 + 8 * 257) * 4;
    const std::vector<std::pair<const char*, std::vector<std::string>>> sets = {
        { "random bytes", RandomKeys(2400, 7) },
        { "seven equal bytes", PrefixedKeys(2400, 7, 11) },
        { "four equal bytes", PrefixedKeys(2400, 4, 13) },
        { "mixed, with duplicates", MixedKeys(2400) },
    };
    std::vector<size_t> counts;
    for (size_t count = 0; count <= 130; ++count)
        counts.push_back(count);
    counts.push_back(333);
    counts.push_back(1300);
    counts.push_back(2360);
    for (uint32_t areaKeys : { 40u, 41u }) {
        const Way ways[]
            = { { RunOrder::InPlace, areaKeys * 8 }, { RunOrder::ThroughScratch, CountBytes + areaKeys * 12 } };
        for (const auto& [title, keys] : sets) {
            for (size_t count : counts) {
                SCOPED_TRACE(std::string(title) + ", " + std::to_string(count) + " keys, an area for "
                    + std::to_string(areaKeys));
                std::vector<std::string> released(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
                std::vector<std::vector<std::string>> orders;
                for (const Way& way : ways) {
                    std::vector<uint8_t> area(way.areaBytes);
                    KeySort sort(area.data(), way.areaBytes, WorkFileName, way.order);
                    uint32_t capacity = way.order == RunOrder::InPlace ? areaKeys : areaKeys & ~1u;
                    ASSERT_EQ(sort.Capacity(), capacity);
                    orders.emplace_back();
                    EXPECT_EQ(RunSort(sort, released, orders.back()), SortOutcome::Done);
                    EXPECT_EQ(sort.UsedWorkFile(), count > capacity);
                    sort.End();
                }
                EXPECT_EQ(orders[0], Sorted(released));
                EXPECT_EQ(orders[1], orders[0]);
            }
        }
    }
}

TEST_F(KeySortTest, ReplacesALeftoverWorkFileAndNeverWritesThroughALink)
{
    const fs::path target = directory / "target";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, directory / WorkFileName);

    std::vector<uint8_t> area(80);
    KeySort sort(area.data(), area.size(), WorkFileName);
    std::vector<std::string> returned;
    EXPECT_EQ(RunSort(sort, MixedKeys(50), returned), SortOutcome::Done);
    EXPECT_TRUE(sort.UsedWorkFile());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(directory / WorkFileName)));
    sort.End();

    EXPECT_EQ(returned, Sorted(MixedKeys(50)));
    EXPECT_FALSE(WorkFileExists());
    std::ifstream kept(target);
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "keep");
    EXPECT_EQ(fs::file_size(target), 4u);
}

TEST_F(KeySortTest, FailsWhenTheWorkFileCannotBeMade)
{
    // A directory of that name cannot be deleted as a file nor replaced,
    // which holds for every user, root included.
    fs::create_directory(directory / WorkFileName);
    std::vector<uint8_t> area(80);
    KeySort sort(area.data(), area.size(), WorkFileName);
    std::vector<std::string> returned;
    EXPECT_EQ(RunSort(sort, MixedKeys(10), returned), SortOutcome::Done) << "a full area needs no work file";
    KeySort spilling(area.data(), area.size(), WorkFileName);
    EXPECT_EQ(RunSort(spilling, MixedKeys(11), returned), SortOutcome::WorkFileNotCreated);
    spilling.End();
    EXPECT_TRUE(fs::is_directory(directory / WorkFileName));
}

TEST_F(KeySortTest, FailsInADirectoryThatCannotBeWritten)
{
    ASSERT_TRUE(testing_support::HandToOrdinaryUser(directory));
    ASSERT_EQ(chmod(directory.c_str(), 0500), 0);
    EXPECT_AS_ORDINARY_USER({
        std::vector<uint8_t> area(80);
        KeySort sort(area.data(), area.size(), WorkFileName);
        std::vector<std::string> returned;
        EXPECT_EQ(RunSort(sort, MixedKeys(11), returned), SortOutcome::WorkFileNotCreated);
        sort.End();
    });
    EXPECT_FALSE(WorkFileExists());
}

TEST_F(KeySortTest, FailsWithoutTheMemoryItNeeds)
{
    std::vector<std::string> returned;
    KeySort noArea(nullptr, 0, WorkFileName);
    EXPECT_EQ(RunSort(noArea, {}, returned), SortOutcome::Done) << "no keys need no memory";
    EXPECT_EQ(RunSort(noArea, { "A" }, returned), SortOutcome::NoMemory);
    EXPECT_TRUE(returned.empty());
}

// An area that cannot merge the runs that the keys need fails at the key
// that would make the sort write one run too many, before writing it. Room
// for one key merges nothing, and makes no work file; room for two runs of
// 7 keys but not for a merge pass takes 21 keys, the 22nd starting a third
// run, and sorts 14.
TEST_F(KeySortTest, FailsAtTheFirstKeyThatNeedsMoreRunsThanTheAreaMerges)
{
    const struct {
        uint32_t areaBytes;
        int keysTaken;
        bool madeWorkFile;
        int mostSorted;
    } cases[] = { { 8, 1, false, 1 }, { 60, 21, true, 14 } };
    for (const auto& test : cases) {
        std::vector<uint8_t> area(test.areaBytes);
        KeySort sort(area.data(), area.size(), WorkFileName);
        int taken = 0;
        SortOutcome outcome = SortOutcome::Done;
        for (const auto& text : MixedKeys(test.keysTaken + 1)) {
            outcome = sort.Release(KeyOf(text));
            if (outcome != SortOutcome::Done)
                break;
            ++taken;
        }
        EXPECT_EQ(outcome, SortOutcome::NoMemory) << test.areaBytes;
        EXPECT_EQ(taken, test.keysTaken) << test.areaBytes;
        EXPECT_EQ(WorkFileExists(), test.madeWorkFile) << test.areaBytes;
        sort.End();
        EXPECT_FALSE(WorkFileExists()) << test.areaBytes;

        for (int count : { test.mostSorted, test.mostSorted + 1 }) {
            std::vector<std::string> returned;
            KeySort fewer(area.data(), area.size(), WorkFileName);
            bool fits = count == test.mostSorted;
            EXPECT_EQ(RunSort(fewer, MixedKeys(count), returned), fits ? SortOutcome::Done : SortOutcome::NoMemory)
                << test.areaBytes << " bytes, " << count << " keys";
            if (fits) {
                EXPECT_EQ(returned, Sorted(MixedKeys(count))) << test.areaBytes;
            }
            fewer.End();
        }
    }
}

} // namespace
