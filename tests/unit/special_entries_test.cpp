// Host entries that are no DOS files: the file tools must neither count them
// nor hang on them. MATCHSUM searches with mask 27h for names only; DATEDUEL
// opens each name for reading before it looks at the file.
#include "dos/services.h"
#include "ordinary_user.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uint16_t EveryFile = 0x27;

class SpecialEntries : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/batchlevel-special-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        ASSERT_EQ(::getcwd(previous_, sizeof previous_), previous_);
        ASSERT_EQ(::chdir(directory_.c_str()), 0);

        ::close(::open("REAL.TXT", O_CREAT | O_WRONLY, 0644));
        ASSERT_EQ(::symlink("REAL.TXT", "LINK.TXT"), 0);
        ASSERT_EQ(::symlink("GONE.TXT", "DANGLING.TXT"), 0);
        ASSERT_EQ(::mkfifo("PIPE.TXT", 0644), 0);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::string path = directory_ + "/SOCKET.TXT";
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // A run that blocks on one of these entries ends the test here.
        ::alarm(10);
    }

    void TearDown() override
    {
        ::alarm(0);
        ::close(socket_);
        ASSERT_EQ(::chdir(previous_), 0);
        std::string command = "rm -rf '" + directory_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static int CountMatches(const char* pattern, dos::SearchFill fill)
    {
        dos::SearchRecord record {};
        record.attributeWord = EveryFile;
        int count = 0;
        if (dos::FindFirst(pattern, record, fill) == dos::Success) {
            do {
                ++count;
                record.attributeWord = EveryFile;
            } while (dos::FindNext(record, fill) == dos::Success);
        }
        return count;
    }

    std::string directory_;
    char previous_[4096] {};
    int socket_ = -1;
};

// The file and the link to it count; the FIFO, the socket and the dangling
// link do not, whether or not the search fills in the rest of the record.
TEST_F(SpecialEntries, SearchSkipsThem)
{
    EXPECT_EQ(CountMatches("*.*", dos::SearchFill::NamesOnly), 2);
    EXPECT_EQ(CountMatches("*.*", dos::SearchFill::Everything), 2);
    for (const char* name : { "PIPE.TXT", "SOCKET.TXT", "DANGLING.TXT" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CountMatches(name, dos::SearchFill::NamesOnly), 0);
    }
}

TEST_F(SpecialEntries, OpenRefusesThemWithoutWaiting)
{
    for (const char* name : { "PIPE.TXT", "SOCKET.TXT", "DANGLING.TXT" }) {
        SCOPED_TRACE(name);
        dos::OpenResult opened = dos::OpenFile(name, 0);
        EXPECT_NE(opened.error, dos::Success);
        EXPECT_EQ(opened.handle, dos::NoHandle);
    }
    dos::OpenResult linked = dos::OpenFile("LINK.TXT", 0);
    ASSERT_EQ(linked.error, dos::Success);
    EXPECT_EQ(dos::CloseFile(linked.handle), dos::Success);
}

TEST_F(SpecialEntries, UnreadableDirectoryMatchesNothing)
{
    ASSERT_TRUE(testing_support::HandToOrdinaryUser(directory_));
    ASSERT_EQ(::mkdir("LOCKED", 0755), 0);
    ::close(::open("LOCKED/INSIDE.TXT", O_CREAT | O_WRONLY, 0644));
    ASSERT_EQ(::chmod("LOCKED", 0), 0);
    EXPECT_AS_ORDINARY_USER(EXPECT_EQ(CountMatches("LOCKED\\*.*", dos::SearchFill::NamesOnly), 0));
    ::chmod("LOCKED", 0755);
}

} // namespace
