// DOS stamps of host times: the years and two-second steps that a DOS stamp
// holds, and times too far off for the host's own calendar to show, which
// still lie before 1980 or after 2107 by their sign. The tests run in UTC.
// A time is the 64-bit count of seconds that the DOS view takes, whatever
// the width of the host's time_t.
#include "dos/host/stamps.h"
#include "dos/services.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Shown {
    int year, month, day, hour, minute, second;
    bool operator==(const Shown&) const = default;
};

Shown Unpacked(uint16_t date, uint16_t time)
{
    return { 1980 + (date >> 9), date >> 5 & 0x0F, date & 0x1F, time >> 11, time >> 5 & 0x3F, (time & 0x1F) * 2 };
}

constexpr Shown Earliest { 1980, 1, 1, 0, 0, 0 };
constexpr Shown Latest { 2107, 12, 31, 23, 59, 58 };

TEST(HostStamps, TimesOutsideTheDosYearsClampBySign)
{
    struct Case {
        const char* title;
        int64_t seconds;
        Shown shown;
    };
    const Case cases[] = {
        { "within the years, odd second", 946'730'097, { 2000, 1, 1, 12, 34, 56 } },
        { "the first DOS second", 315'532'800, Earliest },
        { "the last even DOS second", 4'354'819'198, Latest },
        { "1970", 0, Earliest },
        { "2108", 4'354'819'200, Latest },
        { "past what a year holds", int64_t { 1 } << 62, Latest },
        { "the largest time", std::numeric_limits<int64_t>::max(), Latest },
        { "before what a year holds", -(int64_t { 1 } << 62), Earliest },
        { "the smallest time", std::numeric_limits<int64_t>::min(), Earliest },
    };
    for (const Case& test : cases) {
        uint16_t date = 0, time = 0;
        dos::host::StampFromTime(test.seconds, date, time);
        EXPECT_TRUE(Unpacked(date, time) == test.shown) << test.title;
    }
}

// The same through an open file, where the file system keeps such a time.
TEST(HostStamps, AFileStampedFarInTheFutureShowsTheLatestStamp)
{
    constexpr int64_t Far = int64_t { 1 } << 62;
    if (Far > std::numeric_limits<time_t>::max())
        GTEST_SKIP() << "the host's time_t holds no time of 2^62 seconds";
    const auto far = static_cast<time_t>(Far);
    char pattern[] = "/dev/shm/host_stamps_test.XXXXXX";
    int made = ::mkstemp(pattern);
    if (made < 0)
        GTEST_SKIP() << "no /dev/shm";
    ::close(made);
    std::string path = pattern;
    struct timespec times[2] = { { far, 0 }, { far, 0 } };
    struct stat status;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || ::stat(path.c_str(), &status) != 0
        || status.st_mtime != far) {
        ::unlink(path.c_str());
        GTEST_SKIP() << "the file system does not keep a time of 2^62 seconds";
    }
    dos::OpenResult opened = dos::OpenFile(("C:" + path).c_str(), 0);
    ASSERT_EQ(opened.error, dos::Success);
    dos::FileStamp stamp;
    EXPECT_EQ(dos::GetFileDateTime(opened.handle, stamp), dos::Success);
    dos::CloseFile(opened.handle);
    ::unlink(path.c_str());
    EXPECT_TRUE((Shown { stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second } == Latest));
}

} // namespace
