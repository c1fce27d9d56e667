// A signal that ends the run removes the guarded work file, and nothing
// else: not a file released before, not another file that has taken the
// guarded name since; and one that comes between the creation of the file
// and its guard waits for the guard. Each case runs in a child process that
// the signal ends.
#include "dos/host/endings.h"
#include "dos/host/os.h"
#include "dos/services.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char WorkFile[] = "WILDROLL.$$$";

enum class Then { Nothing, Release, Replace };

struct EndingCase {
    const char* title;
    Then then;
    bool workFileLeft;
};

class Interruption : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/interruption_test.XXXXXX";
        directory = ::mkdtemp(pattern);
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + directory + "'").c_str()), 0); }

    // In the child: goes into the test's folder, catches the endings as a
    // run does, and creates the work file, ending the child where it cannot.
    dos::Handle EnterAndCreateWorkFile()
    {
        if (::chdir(directory.c_str()) != 0)
            ::_exit(1);
        dos::host::CatchEndings();
        dos::OpenResult created = dos::CreateNewFile(WorkFile);
        if (created.error != dos::Success)
            ::_exit(2);
        return created.handle;
    }

    // Runs the case in a child: guard a new work file, do what the case
    // says, then end by SIGTERM. Returns the child's wait status.
    int RunChild(Then then)
    {
        pid_t child = ::fork();
        if (child == 0) {
            dos::Handle created = EnterAndCreateWorkFile();
            dos::GuardWorkFile(WorkFile, created);
            if (then == Then::Release)
                dos::ReleaseWorkFile();
            if (then == Then::Replace) {
                int other = ::open("other", O_CREAT | O_WRONLY, 0600);
                ::close(other);
                if (::rename("other", WorkFile) != 0)
                    ::_exit(3);
            }
            ::raise(SIGTERM);
            ::_exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    std::string directory;
};

TEST_F(Interruption, RemovesTheGuardedFileOnlyThenEndsByTheSignal)
{
    const EndingCase cases[] = {
        { "guarded", Then::Nothing, false },
        { "released before the signal", Then::Release, true },
        { "another file under the name", Then::Replace, true },
    };
    for (const auto& test : cases) {
        int status = RunChild(test.then);
        ASSERT_TRUE(WIFSIGNALED(status)) << test.title << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGTERM) << test.title;
        std::string path = directory + "/" + WorkFile;
        EXPECT_EQ(::access(path.c_str(), F_OK) == 0, test.workFileLeft) << test.title;
        ::unlink(path.c_str());
    }
}

// Every signal whose default action ends the process, as it comes between
// Create New and the guard: it waits, then removes the file and ends the
// run by itself. The child leaves a mark when it goes on past the signal.
TEST_F(Interruption, ASignalBetweenCreationAndGuardWaitsForTheGuard)
{
    for (int ending : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN }) {
        pid_t child = ::fork();
        if (child == 0) {
            dos::Handle created = EnterAndCreateWorkFile();
            ::raise(ending);
            ::close(::open("went-on", O_CREAT | O_WRONLY, 0600));
            dos::GuardWorkFile(WorkFile, created);
            ::_exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(ending) << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), ending) << strsignal(ending);
        EXPECT_EQ(::access((directory + "/went-on").c_str(), F_OK), 0) << strsignal(ending);
        EXPECT_NE(::access((directory + "/" + WorkFile).c_str(), F_OK), 0) << strsignal(ending);
        ::unlink((directory + "/went-on").c_str());
        ::unlink((directory + "/" + WorkFile).c_str());
    }
}

} // namespace
