// The file services in folders that are hard to reach: one that may be
// searched but not read, one that may be read but not searched, one deeper
// than any host path may be long, and a name with two host spellings.
#include "dos/host/endings.h"
#include "dos/host/os.h"
#include "dos/services.h"
#include "ordinary_user.h"
#include "scratch_folder.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint8_t EveryFile = 0x27;

void WriteFile(const std::string& path, size_t size)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// How many entries a search finds, and the size of the last one found.
int Count(const char* pattern, dos::SearchFill fill, uint32_t* size = nullptr)
{
    int count = 0;
    dos::SearchRecord record {};
    record.attributeWord = EveryFile;
    for (auto outcome = dos::FindFirst(pattern, record, fill); outcome == dos::Success;
         outcome = dos::FindNext(record, fill)) {
        ++count;
        if (size)
            *size = record.size;
    }
    return count;
}

bool Opens(const std::string& name)
{
    dos::OpenResult opened = dos::OpenFile(name.c_str(), 0);
    if (opened.error == dos::Success)
        dos::CloseFile(opened.handle);
    return opened.error == dos::Success;
}

class HostFolders : public testing_support::ScratchFolder { };

// An entry that cannot be given a status is not there; a name without
// wildcards that names an entry exactly is found by a search as by Open,
// whether or not the folder can be listed.
TEST_F(HostFolders, SearchesFindWhatOpenFinds)
{
    ASSERT_TRUE(testing_support::HandToOrdinaryUser(directory));
    ::mkdir("x", 0755);
    WriteFile("x/ONE.TXT", 5);
    WriteFile("x/two.txt", 3);
    ::mkdir("r", 0755);
    WriteFile("r/A.TXT", 1);
    WriteFile("r/B.TXT", 1);
    ::chmod("x", 0111);
    ::chmod("r", 0444);
    if (::geteuid() == 0) {
        ASSERT_EQ(::system(("chown -R 65534:65534 '" + directory + "'").c_str()), 0);
    }
    EXPECT_AS_ORDINARY_USER({
        for (auto fill : { dos::SearchFill::Everything, dos::SearchFill::NamesOnly }) {
            uint32_t size = 0;
            EXPECT_EQ(Count("x\\ONE.TXT", fill, &size), 1);
            if (fill == dos::SearchFill::Everything) {
                EXPECT_EQ(size, 5u);
            }
            // Another spelling needs the listing, which the folder refuses.
            EXPECT_EQ(Count("x\\TWO.TXT", fill), 0);
            EXPECT_EQ(Count("x\\*.*", fill), 0);
            EXPECT_EQ(Count("r\\*.*", fill), 0);
            EXPECT_EQ(Count("r\\A.TXT", fill), 0);
        }
        EXPECT_TRUE(Opens("x\\ONE.TXT"));
        EXPECT_FALSE(Opens("x\\TWO.TXT"));
        EXPECT_FALSE(Opens("r\\A.TXT"));
    });
}

// 22 levels of 200-character names: deeper than any host path may be long.
// The services work from the current folder itself, and the guard removes
// the work file there when a signal ends the run.
TEST_F(HostFolders, NoPathLengthLimitsAFolder)
{
    pid_t child = ::fork();
    if (child == 0) {
        int folder = ::open(".", O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < 22; ++level) {
            std::string name = std::to_string(level) + std::string(197, 'd');
            if (::mkdirat(folder, name.c_str(), 0755) != 0)
                ::_exit(10);
            int deeper = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(folder);
            folder = deeper;
        }
        if (::fchdir(folder) != 0)
            ::_exit(11);
        char working[4096];
        if (::getcwd(working, sizeof working))
            ::_exit(12); // not deep enough to show the fault
        WriteFile("A.TXT", 1);
        WriteFile("b.txt", 2);
        if (Count("*.*", dos::SearchFill::NamesOnly) != 2 || Count("*.*", dos::SearchFill::Everything) != 2)
            ::_exit(13);
        if (!Opens("B.TXT") || !Opens(".\\A.TXT"))
            ::_exit(14);
        if (!dos::SearchesCurrentDirectory("*.*"))
            ::_exit(15);
        dos::host::CatchEndings();
        dos::OpenResult created = dos::CreateNewFile("WILDROLL.$$$");
        if (created.error != dos::Success)
            ::_exit(16);
        dos::GuardWorkFile("WILDROLL.$$$", created.handle);
        ::raise(SIGTERM);
        ::_exit(17);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // The host path is too long for one call; walk it by descriptors.
    int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 22 && folder >= 0; ++level) {
        int deeper = ::openat(folder, (std::to_string(level) + std::string(197, 'd')).c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = deeper;
    }
    ASSERT_GE(folder, 0);
    struct stat left;
    EXPECT_NE(::fstatat(folder, "WILDROLL.$$$", &left, 0), 0) << "the work file was left";
    EXPECT_EQ(::fstatat(folder, "A.TXT", &left, 0), 0);
    ::close(folder);
}

// WILDROLL.$$$ and wildroll.$$$ are one entry to DOS, the one a lookup
// takes. Its Delete leaves the name free, as on DOS, so Create New makes
// the file; the other spelling, which DOS never saw, is neither met nor
// deleted.
TEST_F(HostFolders, TwoSpellingsAreOneEntry)
{
    WriteFile("WILDROLL.$$$", 1);
    WriteFile("wildroll.$$$", 7);
    EXPECT_EXIT(
        {
            bool ok = dos::DeleteFile("WILDROLL.$$$") == dos::Success;
            dos::OpenResult created = dos::CreateNewFile("WILDROLL.$$$");
            ok = ok && created.error == dos::Success;
            dos::CloseFile(created.handle);
            ok = ok && dos::DeleteFile("WILDROLL.$$$") == dos::Success;
            ok = ok && dos::DeleteFile("WILDROLL.$$$") == dos::ErrorFileNotFound;
            ok = ok && !Opens("WILDROLL.$$$");
            ::_exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat status;
    ASSERT_EQ(::stat("wildroll.$$$", &status), 0);
    EXPECT_EQ(status.st_size, 7);
    EXPECT_NE(::access("WILDROLL.$$$", F_OK), 0);
}

// The Delete hides the spelling that stood behind the deleted entry, and
// that entry alone. Once another program has removed the hidden file, each
// file made after it is seen, though the file system may give it the
// removed file's identity: ext4 gives a freed inode out again at once. Each
// is made right after the one before it went, in another folder, under
// another name and under the hidden name itself. The deleted entry is a
// second link of a file that stays, so that its Delete frees no inode of
// its own. The answer is 0, or the step that failed.
int HideThenMakeInItsPlace()
{
    if (dos::DeleteFile("WILDROLL.$$$") != dos::Success || Opens("WILDROLL.$$$"))
        return 1;
    const struct {
        const char* host;
        const char* dos;
    } made[] = {
        { "sub/other.txt", "SUB\\OTHER.TXT" },
        { "other.txt", "OTHER.TXT" },
        { "wildroll.$$$", "WILDROLL.$$$" },
    };
    const char* removed = "wildroll.$$$";
    int step = 2;
    for (const auto& file : made) {
        ::unlink(removed);
        WriteFile(file.host, 3);
        if (!Opens(file.dos))
            return step;
        removed = file.host;
        ++step;
    }
    return 0;
}

TEST_F(HostFolders, WhatADeleteHidesIsTheEntryNotItsIdentity)
{
    WriteFile("kept.txt", 1);
    ASSERT_EQ(::link("kept.txt", "WILDROLL.$$$"), 0);
    WriteFile("wildroll.$$$", 7);
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    EXPECT_EXIT(::_exit(HideThenMakeInItsPlace()), ::testing::ExitedWithCode(0), "")
        << "exit 1: the Delete hid nothing; 2, 3, 4: a new file was not seen";
}

} // namespace
