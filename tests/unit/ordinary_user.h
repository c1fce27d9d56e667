// Permissions do not bind root, and the tests often run as root. A check of
// what permissions refuse therefore runs in a child process that has become
// an ordinary user, in a directory handed to that user.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace testing_support {

constexpr uid_t OrdinaryUser = 65534;

// Gives path to the ordinary user when the tests run as root; otherwise it
// already belongs to the user who runs them.
inline bool HandToOrdinaryUser(const std::string& path)
{
    return ::geteuid() != 0 || ::chown(path.c_str(), OrdinaryUser, OrdinaryUser) == 0;
}

inline void BecomeOrdinaryUser()
{
    if (::geteuid() == 0 && (::setgid(OrdinaryUser) != 0 || ::setuid(OrdinaryUser) != 0))
        ::_exit(2);
}

} // namespace testing_support

// Runs statement, which may hold EXPECT_ checks, as the ordinary user; the
// test fails when any of its checks fails.
#define EXPECT_AS_ORDINARY_USER(statement)                                                                             \
    EXPECT_EXIT(                                                                                                       \
        {                                                                                                              \
            testing_support::BecomeOrdinaryUser();                                                                     \
            statement;                                                                                                 \
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);                                                            \
        },                                                                                                             \
        ::testing::ExitedWithCode(0), "")
