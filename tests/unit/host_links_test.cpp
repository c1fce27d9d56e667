// A path that goes down through a link to a folder and up again with ".."
// comes back to where the link stands, as the path reads, on every system:
// DOS knows no links, so on DOS a folder has one parent, the one a path
// came down from.
#include "dos/services.h"
#include "scratch_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Count(const char* pattern)
{
    int count = 0;
    dos::SearchRecord record {};
    record.attributeWord = 0;
    for (auto outcome = dos::FindFirst(pattern, record); outcome == dos::Success; outcome = dos::FindNext(record))
        ++count;
    return count;
}

class HostLinks : public testing_support::ScratchFolder { };

TEST_F(HostLinks, DotDotAfterALinkReturnsToTheLinksFolder)
{
    // HERE holds the link and one file; the link leads to FAR\INNER, whose
    // real parent FAR holds three files.
    ASSERT_EQ(::mkdir("HERE", 0755), 0);
    ASSERT_EQ(::mkdir("FAR", 0755), 0);
    ASSERT_EQ(::mkdir("FAR/INNER", 0755), 0);
    std::ofstream("HERE/ONE.TXT");
    for (const char* name : { "FAR/A.TXT", "FAR/B.TXT", "FAR/C.TXT", "FAR/INNER/IN.TXT" })
        std::ofstream { name };
    ASSERT_EQ(::symlink("../FAR/INNER", "HERE/LINK"), 0);

    EXPECT_EQ(Count("HERE\\LINK\\*.*"), 1);
    EXPECT_EQ(Count("HERE\\LINK\\..\\*.*"), 1);
    EXPECT_EQ(Count("HERE\\LINK\\..\\LINK\\..\\..\\FAR\\*.*"), 3);
    dos::OpenResult opened = dos::OpenFile("HERE\\LINK\\..\\ONE.TXT", 0);
    EXPECT_EQ(opened.error, dos::Success);
    if (opened.error == dos::Success)
        dos::CloseFile(opened.handle);
    // Above the folder that the walk started in, the system's own parent.
    ASSERT_EQ(::chdir("HERE/LINK"), 0);
    EXPECT_EQ(Count("..\\*.*"), 3);
}

} // namespace
