// The printer on the host when it is a FIFO: opened and written without
// ever blocking, and the print file's line sent again at its close when the
// device did not take it. Each test ends the process through SIGALRM if it
// runs past its bound, so a blocking open or write fails instead of hanging.
#include "tools/inkready/print_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned WallTimeBoundSeconds = 10;

class PrinterFifo : public ::testing::Test {
protected:
    void SetUp() override
    {
        alarm(WallTimeBoundSeconds);
        char pattern[] = "/tmp/printer-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        path = directory + "/lp";
        setenv("BATCHLEVEL_PRN", path.c_str(), 1);
    }

    void TearDown() override
    {
        if (reader >= 0)
            close(reader);
        unlink(path.c_str());
        rmdir(directory.c_str());
        unsetenv("BATCHLEVEL_PRN");
        alarm(0);
    }

    void MakeFifoWithReader()
    {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }

    std::string Received()
    {
        std::string bytes;
        char chunk[4096];
        ssize_t got;
        while ((got = read(reader, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<size_t>(got));
        return bytes;
    }

    // The line INKREADY sends: the reset command in a 79-character record.
    static bool WriteResetLine(inkready::PrintFile& file)
    {
        const std::string record = std::string("\x1b@") + std::string(77, ' ');
        return file.WriteLine(record.data(), static_cast<uint16_t>(record.size())).Succeeded();
    }

    std::string directory;
    std::string path;
    int reader = -1;
};

TEST_F(PrinterFifo, OpensNothingThatIsNotThere)
{
    // Create New is refused as for a device name; neither creates the path.
    EXPECT_EQ(dos::CreateNewFile("PRN").error, dos::ErrorFileExists);
    auto opened = dos::CreateFile("PRN");
    EXPECT_EQ(opened.error, dos::ErrorFileNotFound);
    EXPECT_EQ(opened.handle, dos::NoHandle);
    struct stat status;
    EXPECT_NE(lstat(path.c_str(), &status), 0);
}

TEST_F(PrinterFifo, WithNoReaderFailsAtOnce)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    inkready::PrintFile file;
    EXPECT_FALSE(file.OpenForOutput().Succeeded());
    EXPECT_FALSE(file.Close().Succeeded());
}

TEST_F(PrinterFifo, ReaderReceivesTheResetLineThenEndOfFile)
{
    MakeFifoWithReader();
    inkready::PrintFile file;
    ASSERT_TRUE(file.OpenForOutput().Succeeded());
    EXPECT_TRUE(WriteResetLine(file));
    EXPECT_EQ(Received(), "\x1b@\r");
    EXPECT_TRUE(file.Close().Succeeded());
    EXPECT_EQ(Received(), "\x1a");
}

TEST_F(PrinterFifo, LineNotTakenIsSentAgainWithEndOfFile)
{
    MakeFifoWithReader();
    // Fill the FIFO from a second writer, so that the printer cannot take
    // the line until the reader drains it.
    int filler = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'F');
    size_t filled = 0;
    ssize_t put;
    while ((put = write(filler, block.data(), block.size())) > 0)
        filled += static_cast<size_t>(put);
    while ((put = write(filler, block.data(), 1)) > 0)
        filled += 1;
    ASSERT_EQ(errno, EAGAIN);
    close(filler);

    inkready::PrintFile file;
    ASSERT_TRUE(file.OpenForOutput().Succeeded());
    EXPECT_FALSE(WriteResetLine(file));

    EXPECT_EQ(Received(), std::string(filled, 'F'));
    file.Close();
    EXPECT_EQ(Received(), "\x1b@\r\x1a");
}

TEST_F(PrinterFifo, ReaderGoneFailsTheWriteWithoutEndingTheRun)
{
    MakeFifoWithReader();
    inkready::PrintFile file;
    ASSERT_TRUE(file.OpenForOutput().Succeeded());
    close(reader);
    reader = -1;
    EXPECT_FALSE(WriteResetLine(file));
    file.Close();
}

} // namespace
