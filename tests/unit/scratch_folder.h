// A fixture that runs each test in a fresh folder of its own under /tmp and
// removes the folder afterwards, permissions that a test took away included.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace testing_support {

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/batchlevel_test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        char working[4096];
        ASSERT_TRUE(::getcwd(working, sizeof working));
        previous = working;
        ASSERT_EQ(::chdir(directory.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(::chdir(previous.c_str()), 0);
        EXPECT_EQ(std::system(("chmod -R u+rwx '" + directory + "'; rm -rf '" + directory + "'").c_str()), 0);
    }

    std::string directory;
    std::string previous;
};

} // namespace testing_support
