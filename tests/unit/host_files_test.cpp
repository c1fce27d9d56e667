// The file services on host directories: what a search shows of the host's
// entries, how names are looked up, and how bad names fail, on a small
// fixture in a temporary directory that is the current directory.
#include "dos/host/names.h"
#include "dos/services.h"
#include "ordinary_user.h"
#include "scratch_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

std::string AliasOf(const std::string& host)
{
    dos::host::DosName name;
    dos::host::DosNameOf(host, name);
    char text[13];
    dos::host::FormatDosName(name, text);
    return text;
}

void WriteFile(const std::string& path, size_t size)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

void SetTime(const std::string& path, int year, int month, int day, int hour, int minute, int second)
{
    struct tm when { };
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    time_t seconds = timegm(&when);
    struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

uint32_t SizeOfHandle(dos::Handle handle) { return dos::Seek(handle, 0, dos::SeekOrigin::End).position; }

struct Found {
    std::string name;
    uint8_t attribute;
    bool operator<(const Found& other) const { return name < other.name; }
    bool operator==(const Found& other) const = default;
    friend void PrintTo(const Found& found, std::ostream* out) { *out << found.name << "/" << int { found.attribute }; }
};

std::vector<Found> Search(const char* pattern, uint8_t mask, dos::SearchFill fill = dos::SearchFill::Everything,
    dos::ErrorCode* firstOutcome = nullptr)
{
    std::vector<Found> found;
    dos::SearchRecord record {};
    record.attributeWord = mask;
    dos::ErrorCode outcome = dos::FindFirst(pattern, record, fill);
    if (firstOutcome)
        *firstOutcome = outcome;
    while (outcome == dos::Success) {
        found.push_back({ record.name, record.foundAttribute });
        outcome = dos::FindNext(record, fill);
    }
    return found;
}

Names NamesOf(std::vector<Found> found, bool sorted = true)
{
    if (sorted)
        std::sort(found.begin(), found.end());
    Names names;
    for (const auto& entry : found)
        names.push_back(entry.name);
    return names;
}

// readme.txt beside README.TXT (two host names, one DOS name), a long name,
// a hidden file, a subdirectory, a FIFO, a dangling link and links to a file
// and to the subdirectory.
class HostFiles : public testing_support::ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        WriteFile("readme.txt", 1);
        WriteFile("README.TXT", 2);
        WriteFile("Long-Name.text", 3);
        WriteFile(".hidden", 4);
        WriteFile("data.txt", 5);
        ::mkdir("sub", 0755);
        WriteFile("sub/inner.dat", 6);
        ::mkfifo("pipe.txt", 0600);
        ASSERT_EQ(::symlink("nowhere", "dangling.txt"), 0);
        ASSERT_EQ(::symlink("data.txt", "link.txt"), 0);
        ASSERT_EQ(::symlink("sub", "dirlink"), 0);
    }
    void TearDown() override
    {
        ::unsetenv("BATCHLEVEL_PRN");
        ScratchFolder::TearDown();
    }
};

TEST_F(HostFiles, SearchShowsDosEntriesOnly)
{
    constexpr uint8_t A = dos::attribute::Archive, D = dos::attribute::Directory, H = dos::attribute::Hidden;
    const struct {
        const char* pattern;
        uint8_t mask;
        std::vector<Found> expected;
    } cases[] = {
        { "*.*", 0x37,
            { { ".", D }, { "..", D }, { "DATA.TXT", A }, { "DIRLINK", D }, { "LINK.TXT", A }, { "README.TXT", A },
                { "README.TXT", A }, { "SUB", D }, { AliasOf(".hidden"), A | H }, { AliasOf("Long-Name.text"), A } } },
        { "*.*", 0x27,
            { { "DATA.TXT", A }, { "LINK.TXT", A }, { "README.TXT", A }, { "README.TXT", A },
                { AliasOf(".hidden"), A | H }, { AliasOf("Long-Name.text"), A } } },
        { "*.*", 0x00,
            { { "DATA.TXT", A }, { "LINK.TXT", A }, { "README.TXT", A }, { "README.TXT", A },
                { AliasOf("Long-Name.text"), A } } },
        // The current directory is a subdirectory: it has "." and "..".
        { "*", 0x10, { { ".", D }, { "..", D }, { "DIRLINK", D }, { "SUB", D } } },
        { "*", 0x12, { { ".", D }, { "..", D }, { "DIRLINK", D }, { "SUB", D }, { AliasOf(".hidden"), A | H } } },
        { "?????.*", 0x10, { { ".", D }, { "..", D }, { "DATA.TXT", A }, { "LINK.TXT", A }, { "SUB", D } } },
        { "re*.t?t", 0x00, { { "README.TXT", A }, { "README.TXT", A } } },
        // A name without wildcards also finds the host entry of that exact
        // name, under its DOS name.
        { "Long-Name.text", 0x00, { { AliasOf("Long-Name.text"), A } } },
        { "dirlink\\*.*", 0x10, { { ".", D }, { "..", D }, { "INNER.DAT", A } } },
        { "sub\\*.*", 0x00, { { "INNER.DAT", A } } },
        { "SUB/../SUB/./*.DAT", 0x00, { { "INNER.DAT", A } } },
    };
    for (const auto& test : cases) {
        std::vector<Found> expected = test.expected;
        std::sort(expected.begin(), expected.end());
        for (auto fill : { dos::SearchFill::Everything, dos::SearchFill::NamesOnly }) {
            std::vector<Found> found = Search(test.pattern, test.mask, fill);
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << test.pattern << " mask " << int { test.mask }
                                       << (fill == dos::SearchFill::NamesOnly ? " names only" : "");
        }
    }
    // The root has no entries for itself and its parent; a subdirectory
    // gives them first.
    Names root = NamesOf(Search("C:\\*.*", 0x37));
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
    EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
    EXPECT_NE(std::count(root.begin(), root.end(), "TMP"), 0);
    EXPECT_EQ(NamesOf(Search("/tmp/../TMP/*.*", 0x10), false).at(0), ".");
}

TEST_F(HostFiles, RecordFields)
{
    WriteFile("stamped.dat", 7);
    SetTime("stamped.dat", 2001, 2, 3, 4, 5, 7);
    WriteFile("old.dat", 0);
    SetTime("old.dat", 1975, 6, 1, 12, 0, 0);
    WriteFile("future.dat", 0);
    SetTime("future.dat", 2200, 1, 1, 0, 0, 0);
    WriteFile("locked.dat", 1);
    ::chmod("locked.dat", 0444);
    {
        int descriptor = ::open("huge.dat", O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::ftruncate(descriptor, off_t { 5 } << 30), 0);
        ::close(descriptor);
    }
    SetTime("sub", 1999, 12, 31, 23, 59, 59);

    const struct {
        const char* name;
        uint8_t attribute;
        uint32_t size;
        dos::FileStamp stamp;
    } cases[] = {
        { "stamped.dat", 0x20, 7, { 2001, 2, 3, 4, 5, 6 } },
        { "old.dat", 0x20, 0, { 1980, 1, 1, 0, 0, 0 } },
        { "future.dat", 0x20, 0, { 2107, 12, 31, 23, 59, 58 } },
        { "LOCKED.DAT", 0x21, 1, {} },
        { "huge.dat", 0x20, 0xFFFFFFFF, {} },
        { "SUB", 0x10, 0, { 1999, 12, 31, 23, 59, 58 } },
    };
    for (const auto& test : cases) {
        dos::SearchRecord record {};
        record.attributeWord = 0x37;
        ASSERT_EQ(dos::FindFirst(test.name, record), dos::Success) << test.name;
        EXPECT_EQ(record.foundAttribute, test.attribute) << test.name;
        EXPECT_EQ(+record.attributeWord, test.attribute) << test.name;
        EXPECT_EQ(+record.size, test.size) << test.name;
        if (test.stamp.year == 0)
            continue;
        dos::FileStamp stamp = record.stamp; // a copy: the record is packed
        EXPECT_EQ((std::vector<int> { stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second }),
            (std::vector<int> { test.stamp.year, test.stamp.month, test.stamp.day, test.stamp.hour, test.stamp.minute,
                test.stamp.second }))
            << test.name;
        // The packed words agree with the stamp.
        dos::FileStamp unpacked = dos::UnpackStamp(record.date, record.time);
        EXPECT_EQ(unpacked.year, stamp.year);
        EXPECT_EQ(unpacked.second, stamp.second);

        dos::OpenResult opened = dos::OpenFile(test.name, 0);
        if (opened.error == dos::Success) {
            dos::FileStamp fromHandle;
            ASSERT_EQ(dos::GetFileDateTime(opened.handle, fromHandle), dos::Success);
            EXPECT_EQ(fromHandle.year, stamp.year);
            EXPECT_EQ(fromHandle.second, stamp.second);
            dos::CloseFile(opened.handle);
        }
    }
}

TEST_F(HostFiles, LookupsByName)
{
    const struct {
        std::string name;
        uint32_t size; // which file was opened
    } cases[] = {
        { "readme.txt", 1 }, // an exact host name first
        { "README.TXT", 2 },
        { "Readme.Txt", 2 }, // else the smallest host name of that DOS name
        { "DATA.TXT", 5 },
        { "data.txt", 5 },
        { "DATA.TXTXX", 5 }, // characters past 8.3 are dropped
        { AliasOf("Long-Name.text"), 3 },
        { "Long-Name.text", 3 },
        { AliasOf(".hidden"), 4 },
        { "LINK.TXT", 5 },
        { "SUB\\INNER.DAT", 6 },
        { "Sub/Inner.Dat", 6 },
        { "C:SUB\\..\\DATA.TXT", 5 },
        { "dirlink\\inner.dat", 6 },
        { "./sub/./inner.dat", 6 },
        { directory + "/SUB/INNER.DAT", 6 },
        { "C:" + directory + "\\SUB\\INNER.DAT", 6 },
    };
    for (const auto& test : cases) {
        dos::OpenResult opened = dos::OpenFile(test.name.c_str(), 0);
        ASSERT_EQ(opened.error, dos::Success) << test.name;
        EXPECT_EQ(SizeOfHandle(opened.handle), test.size) << test.name;
        dos::CloseFile(opened.handle);
    }
}

// Other spellings of an 8.3 name, the smallest ones unfit: a short name is
// looked up spelling by spelling, a long one in a pass over the directory,
// with the same outcome. The padding makes the directory large enough on
// every file system for the short name's few spellings to be asked for.
TEST_F(HostFiles, OtherSpellingsOfAnExactNameFindTheSmallestFit)
{
    for (int number = 0; number < 64; ++number)
        WriteFile("pad" + std::to_string(number), 0);
    const struct {
        const char* looked;
        const char* fifo;
        const char* dangling;
        const char* smallest;
        const char* larger;
    } names[] = {
        { "AB12.C", "AB12.c", "Ab12.C", "aB12.c", "ab12.C" },
        { "ABCDEF.GH", "ABCDEF.gh", "AbcDEF.GH", "aBCDEF.gh", "abcdef.GH" },
    };
    for (const auto& name : names) {
        ASSERT_EQ(::mkfifo(name.fifo, 0600), 0);
        ASSERT_EQ(::symlink("nowhere", name.dangling), 0);
        WriteFile(name.smallest, 1);
        WriteFile(name.larger, 2);
        for (auto [looked, size] : { std::pair { name.looked, 1u }, { name.larger, 2u } }) {
            dos::OpenResult opened = dos::OpenFile(looked, 0);
            ASSERT_EQ(opened.error, dos::Success) << looked;
            EXPECT_EQ(SizeOfHandle(opened.handle), size) << looked;
            dos::CloseFile(opened.handle);
        }
        EXPECT_EQ(dos::CreateNewFile(name.looked).error, dos::ErrorFileExists) << name.looked;
        ASSERT_EQ(dos::DeleteFile(name.looked), dos::Success) << name.looked;
        EXPECT_NE(::access(name.smallest, F_OK), 0) << name.smallest;
        EXPECT_EQ(::access(name.larger, F_OK), 0) << name.larger;
    }
    EXPECT_EQ(dos::OpenFile("XY12.Z", 0).error, dos::ErrorFileNotFound);
    EXPECT_EQ(dos::DeleteFile("XYZABC.DE"), dos::ErrorFileNotFound);
}

// Open and the search read a typed name alike: bytes past 8.3 are dropped,
// wildcards and bytes of 80h and up among them too, but a byte that ends a
// name for DOS makes it no name, past 8.3 as within. Two separators in
// front of a path start a network name, which names nothing; further on
// they count as one.
TEST_F(HostFiles, OpenAndSearchReadATypedNameAlike)
{
    std::string absolute = directory.substr(1);
    const struct {
        std::string name;
        uint32_t size; // the file found, 0 for none
        dos::ErrorCode open;
        dos::ErrorCode search;
    } cases[] = {
        { "DATA.TXT\xe9", 5, dos::Success, dos::Success },
        { "DATA.TXTX*", 5, dos::Success, dos::Success },
        { "SUB\\\\INNER.DAT", 6, dos::Success, dos::Success },
        { "./sub//inner.dat", 6, dos::Success, dos::Success },
        { "DATA.TXT+", 0, dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "data.txt:x", 0, dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "DATA.TXT\t", 0, dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "SUB\\INNER.DAT;", 0, dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "DA+A.TXT", 0, dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "/" + directory + "/data.txt", 0, dos::ErrorPathNotFound, dos::ErrorPathNotFound },
        { "C:\\\\" + absolute + "\\data.txt", 0, dos::ErrorPathNotFound, dos::ErrorPathNotFound },
        { "\\/" + absolute + "\\*.*", 0, dos::ErrorPathNotFound, dos::ErrorPathNotFound },
    };
    for (const auto& test : cases) {
        dos::OpenResult opened = dos::OpenFile(test.name.c_str(), 0);
        EXPECT_EQ(opened.error, test.open) << test.name;
        if (opened.error == dos::Success) {
            EXPECT_EQ(SizeOfHandle(opened.handle), test.size) << test.name;
            dos::CloseFile(opened.handle);
        }
        dos::ErrorCode outcome;
        std::vector<Found> found = Search(test.name.c_str(), 0x37, dos::SearchFill::Everything, &outcome);
        EXPECT_EQ(outcome, test.search) << test.name;
        EXPECT_EQ(found.size(), test.size ? 1u : 0u) << test.name;
    }
    // The name's exact host spelling is still found, whatever DOS reads in it.
    WriteFile("odd+name.txt", 7);
    dos::OpenResult exact = dos::OpenFile("odd+name.txt", 0);
    ASSERT_EQ(exact.error, dos::Success);
    dos::CloseFile(exact.handle);
    EXPECT_EQ(Search("odd+name.txt", 0x37).size(), 1u);
}

TEST_F(HostFiles, BadNamesFailPromptly)
{
    WriteFile("sub/locked.dat", 1);
    ::chmod("sub/locked.dat", 0444);
    const std::string longName = std::string(100, 'N');
    const std::string tooLong = std::string(130, 'N');
    const struct {
        std::string name;
        dos::ErrorCode open; // OpenFile, read access
        dos::ErrorCode search; // FindFirst, mask 37h
    } cases[] = {
        { "sub", dos::ErrorAccessDenied, dos::Success },
        { "pipe.txt", dos::ErrorFileNotFound, dos::ErrorNoMoreFiles }, // a FIFO: no waiting for a writer
        { "dangling.txt", dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "nodir\\data.txt", dos::ErrorPathNotFound, dos::ErrorPathNotFound },
        { "data.txt\\x", dos::ErrorPathNotFound, dos::ErrorPathNotFound },
        { "s*\\inner.dat", dos::ErrorPathNotFound, dos::ErrorPathNotFound },
        { "\\..\\tmp\\x", dos::ErrorPathNotFound, dos::ErrorPathNotFound },
        { longName, dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { tooLong, dos::ErrorPathNotFound, dos::ErrorPathNotFound },
        { "da\x01ta.txt", dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "\xe9t\xe9.txt", dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "*.txt", dos::ErrorFileNotFound, dos::Success },
        { "sub\\", dos::ErrorFileNotFound, dos::ErrorNoMoreFiles },
        { "Q:data.txt", dos::ErrorInvalidDrive, dos::ErrorInvalidDrive },
    };
    for (const auto& test : cases) {
        dos::OpenResult opened = dos::OpenFile(test.name.c_str(), 0);
        EXPECT_EQ(opened.error, test.open) << test.name;
        EXPECT_EQ(opened.handle, test.open == dos::Success ? opened.handle : dos::NoHandle);
        dos::ErrorCode outcome;
        Search(test.name.c_str(), 0x37, dos::SearchFill::Everything, &outcome);
        EXPECT_EQ(outcome, test.search) << test.name;
    }
    EXPECT_EQ(dos::OpenFile("sub\\locked.dat", 1).error, dos::ErrorAccessDenied);
    EXPECT_EQ(dos::OpenFile("data.txt", 3).error, 0x0C); // no such access mode

    // A directory that cannot be read.
    ASSERT_TRUE(testing_support::HandToOrdinaryUser(directory));
    ::mkdir("closed", 0755);
    WriteFile("closed/x.dat", 1);
    ::chmod("closed", 0);
    EXPECT_AS_ORDINARY_USER({
        dos::ErrorCode outcome;
        Search("closed\\*.*", 0x37, dos::SearchFill::Everything, &outcome);
        EXPECT_NE(outcome, dos::Success);
        EXPECT_NE(dos::OpenFile("closed\\x.dat", 0).error, dos::Success);
    });
}

TEST_F(HostFiles, CreateAndDelete)
{
    // Create New makes a private file and refuses any name that stands.
    dos::OpenResult made = dos::CreateNewFile("WILDROLL.$$$");
    ASSERT_EQ(made.error, dos::Success);
    EXPECT_EQ(dos::Write(made.handle, "abc", 3).count, 3);
    EXPECT_EQ(dos::Seek(made.handle, 0, dos::SeekOrigin::Start).position, 0u);
    char back[4] = {};
    EXPECT_EQ(dos::Read(made.handle, back, 3).count, 3);
    EXPECT_STREQ(back, "abc");
    dos::CloseFile(made.handle);
    struct stat status;
    ASSERT_EQ(::stat("WILDROLL.$$$", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(dos::CreateNewFile("wildroll.$$$").error, dos::ErrorFileExists);
    EXPECT_EQ(dos::CreateNewFile("DATA.TXT").error, dos::ErrorFileExists); // data.txt stands

    // A planted link is never followed, whether its target exists or not.
    ASSERT_EQ(::symlink("victim", "PLANTED.$$$"), 0);
    EXPECT_EQ(dos::CreateNewFile("PLANTED.$$$").error, dos::ErrorFileExists);
    EXPECT_NE(::access("victim", F_OK), 0);
    WriteFile("victim", 9);
    EXPECT_EQ(dos::CreateNewFile("PLANTED.$$$").error, dos::ErrorFileExists);
    EXPECT_NE(dos::CreateFile("link.txt").error, dos::Success);
    ASSERT_EQ(::stat("victim", &status), 0);
    EXPECT_EQ(status.st_size, 9);
    ASSERT_EQ(::stat("data.txt", &status), 0);
    EXPECT_EQ(status.st_size, 5);

    // Create replaces the file that the DOS name finds, and makes a new
    // name in its 8.3 form.
    dos::OpenResult replaced = dos::CreateFile("DATA.TXT");
    ASSERT_EQ(replaced.error, dos::Success);
    dos::CloseFile(replaced.handle);
    ASSERT_EQ(::stat("data.txt", &status), 0);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_NE(::access("DATA.TXT", F_OK), 0);
    dos::OpenResult cut = dos::CreateFile("toolongname.text");
    ASSERT_EQ(cut.error, dos::Success);
    dos::CloseFile(cut.handle);
    EXPECT_EQ(::access("TOOLONGN.TEX", F_OK), 0);
    EXPECT_EQ(dos::CreateFile("sub").error, dos::ErrorAccessDenied);
    EXPECT_EQ(dos::CreateFile("nodir\\x.txt").error, dos::ErrorPathNotFound);
    EXPECT_EQ(dos::CreateFile("*.txt").error, dos::ErrorPathNotFound);
    EXPECT_EQ(dos::CreateFile("bad\x01name").error, dos::ErrorPathNotFound);
    // What DOS drops past 8.3 is dropped from the new name too, a byte that
    // ends a name for DOS refuses it there as well.
    for (const char* typed : { "newnamexy*.txt", "NEWNAMEX.TXT\xe9" }) {
        dos::OpenResult made = dos::CreateNewFile(typed);
        ASSERT_EQ(made.error, dos::Success) << typed;
        dos::CloseFile(made.handle);
        EXPECT_EQ(::access("NEWNAMEX.TXT", F_OK), 0) << typed;
        EXPECT_EQ(dos::DeleteFile(typed), dos::Success) << typed;
        EXPECT_NE(::access("NEWNAMEX.TXT", F_OK), 0) << typed;
    }
    EXPECT_EQ(dos::CreateNewFile("NEWNAMEX.TXT+").error, dos::ErrorPathNotFound);
    EXPECT_EQ(dos::CreateFile("\\\\NEWNAMEX.TXT").error, dos::ErrorPathNotFound);
    WriteFile("KEPT.TXT", 1);
    EXPECT_EQ(dos::DeleteFile("KEPT.TXT+"), dos::ErrorFileNotFound);
    EXPECT_EQ(::access("KEPT.TXT", F_OK), 0);
    WriteFile("locked.dat", 1);
    ::chmod("locked.dat", 0444);
    EXPECT_EQ(dos::CreateFile("locked.dat").error, dos::ErrorAccessDenied);

    // Delete: by DOS name, never a directory or a read-only file; a link
    // goes, its target stays.
    const struct {
        const char* name;
        dos::ErrorCode outcome;
    } deletes[] = {
        { "sub", dos::ErrorAccessDenied },
        { "locked.dat", dos::ErrorAccessDenied },
        { "nothere.txt", dos::ErrorFileNotFound },
        { "*.txt", dos::ErrorFileNotFound },
        { "pipe.txt", dos::ErrorFileNotFound },
        { "nodir\\data.txt", dos::ErrorPathNotFound },
        { "TOOLONGN.TEX", dos::Success },
        { "LINK.TXT", dos::Success },
        { "wildroll.$$$", dos::Success },
        { "wildroll.$$$", dos::ErrorFileNotFound },
    };
    for (const auto& test : deletes)
        EXPECT_EQ(dos::DeleteFile(test.name), test.outcome) << test.name;
    EXPECT_EQ(::access("data.txt", F_OK), 0);
    EXPECT_EQ(::access("sub", F_OK), 0);
}

TEST_F(HostFiles, DeviceNames)
{
    WriteFile("printer.out", 0);
    ::setenv("BATCHLEVEL_PRN", (directory + "/printer.out").c_str(), 1);
    // PRN and LPT1 with any extension, in any directory that exists, are
    // the printer; Create New cannot make it anew.
    for (const char* name : { "PRN", "prn.txt", "SUB\\Prn.Lst", "lpt1.dat", "C:.\\LPT1" }) {
        dos::OpenResult printer = dos::CreateFile(name);
        ASSERT_EQ(printer.error, dos::Success) << name;
        EXPECT_EQ(dos::Write(printer.handle, "x", 1).count, 1);
        dos::CloseFile(printer.handle);
        EXPECT_EQ(dos::CreateNewFile(name).error, dos::ErrorFileExists) << name;
    }
    struct stat status;
    ASSERT_EQ(::stat("printer.out", &status), 0);
    EXPECT_EQ(status.st_size, 5);

    // A directory that is not there holds no device either.
    for (const char* name : { "NOSUB\\PRN", "NOSUB\\NUL.TXT", "DATA.TXT\\CON" }) {
        EXPECT_EQ(dos::CreateFile(name).error, dos::ErrorPathNotFound) << name;
        EXPECT_EQ(dos::OpenFile(name, 0).error, dos::ErrorPathNotFound) << name;
    }

    dos::OpenResult null = dos::OpenFile("NUL", 1);
    ASSERT_EQ(null.error, dos::Success);
    EXPECT_EQ(dos::Write(null.handle, "abc", 3).count, 3);
    dos::CloseFile(null.handle);

    // A port or the clock has no host counterpart: it opens, gives nothing
    // and takes nothing. Nothing of the machine's own is opened.
    dos::OpenResult port = dos::OpenFile("COM1", 2);
    ASSERT_EQ(port.error, dos::Success);
    char byte;
    EXPECT_EQ(dos::Read(port.handle, &byte, 1).count, 0);
    EXPECT_NE(dos::Write(port.handle, "x", 1).error, dos::Success);
    dos::CloseFile(port.handle);

    // Every device is as new as the moment it is opened, PRN without a
    // printer behind it too.
    ::setenv("BATCHLEVEL_PRN", (directory + "/no-printer").c_str(), 1);
    for (const char* name : { "NUL", "CON", "AUX", "PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4",
             "CLOCK$", "clock$.x", "sub\\con.txt" }) {
        time_t before = std::time(nullptr);
        dos::OpenResult device = dos::OpenFile(name, 0);
        ASSERT_EQ(device.error, dos::Success) << name;
        dos::FileStamp stamp {};
        EXPECT_EQ(dos::GetFileDateTime(device.handle, stamp), dos::Success) << name;
        dos::CloseFile(device.handle);
        struct tm when { };
        when.tm_year = stamp.year - 1900;
        when.tm_mon = stamp.month - 1;
        when.tm_mday = stamp.day;
        when.tm_hour = stamp.hour;
        when.tm_min = stamp.minute;
        when.tm_sec = stamp.second;
        time_t seconds = timegm(&when);
        EXPECT_LE(before - 2, seconds) << name;
        EXPECT_LE(seconds, std::time(nullptr)) << name;
    }
    for (const char* made : { "prn.txt", "lpt1.dat", "con", "CON", "no-printer" })
        EXPECT_NE(::access(made, F_OK), 0) << made;
}

// A search for a device name finds the device itself, whatever the mask:
// its name without extension, the device attribute, size 0. Wildcards name
// no device, and a directory that is not there finds nothing.
TEST_F(HostFiles, SearchesFindDeviceNames)
{
    struct DeviceSearch {
        const char* name;
        uint8_t mask;
        const char* found; // nullptr: nothing is found
        dos::ErrorCode outcome;
    };
    const DeviceSearch searches[] = {
        { "NUL", 0x27, "NUL", dos::Success },
        { "SUB\\NUL", 0x20, "NUL", dos::Success },
        { "sub\\nul.txt", 0x00, "NUL", dos::Success },
        { "CON", 0x27, "CON", dos::Success },
        { "LPT1", 0x27, "LPT1", dos::Success },
        { ".\\SUB\\..\\CLOCK$", 0x10, "CLOCK$", dos::Success },
        { "NOSUB\\NUL", 0x27, nullptr, dos::ErrorPathNotFound },
        { "DATA.TXT\\NUL", 0x27, nullptr, dos::ErrorPathNotFound },
        { "NU?", 0x27, nullptr, dos::ErrorNoMoreFiles },
        { "NUL*", 0x27, nullptr, dos::ErrorNoMoreFiles },
        { "NULL", 0x27, nullptr, dos::ErrorNoMoreFiles },
    };
    for (const auto& test : searches) {
        dos::SearchRecord record {};
        record.attributeWord = test.mask;
        EXPECT_EQ(dos::FindFirst(test.name, record), test.outcome) << test.name;
        if (!test.found)
            continue;
        EXPECT_STREQ(record.name, test.found) << test.name;
        EXPECT_EQ(record.foundAttribute, dos::attribute::Device) << test.name;
        EXPECT_EQ(+record.size, 0u) << test.name;
        EXPECT_GE(+record.stamp.year, 2020) << test.name;
        EXPECT_EQ(dos::FindNext(record), dos::ErrorNoMoreFiles) << test.name;
    }
}

TEST_F(HostFiles, SearchesKeepTheirOwnState)
{
    // A new Find First on the same record replaces its search.
    dos::SearchRecord record {};
    record.attributeWord = 0;
    ASSERT_EQ(dos::FindFirst("*.TXT", record), dos::Success);
    record.attributeWord = 0;
    ASSERT_EQ(dos::FindFirst("SUB\\*.*", record), dos::Success);
    EXPECT_STREQ(record.name, "INNER.DAT");
    EXPECT_EQ(dos::FindNext(record), dos::ErrorNoMoreFiles);
    EXPECT_EQ(dos::FindNext(record), dos::ErrorNoMoreFiles);

    // Searches left unfinished do not use up the searches of later records,
    // and two records interleaved each go on with their own.
    for (int abandoned = 0; abandoned < 30; ++abandoned) {
        dos::SearchRecord left {};
        left.attributeWord = 0;
        ASSERT_EQ(dos::FindFirst("*.*", left), dos::Success);
    }
    dos::SearchRecord first {}, second {};
    first.attributeWord = second.attributeWord = 0;
    Names firstNames, secondNames;
    ASSERT_EQ(dos::FindFirst("*.TXT", first), dos::Success);
    firstNames.push_back(first.name);
    ASSERT_EQ(dos::FindFirst("SUB\\*.*", second), dos::Success);
    secondNames.push_back(second.name);
    while (dos::FindNext(first) == dos::Success)
        firstNames.push_back(first.name);
    EXPECT_EQ(dos::FindNext(second), dos::ErrorNoMoreFiles);
    Names expected { "DATA.TXT", "LINK.TXT", "README.TXT", "README.TXT" };
    std::sort(firstNames.begin(), firstNames.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(firstNames, expected);
    EXPECT_EQ(secondNames, (Names { "INNER.DAT" }));

    // A record that no search filled finds nothing.
    dos::SearchRecord fresh {};
    EXPECT_EQ(dos::FindNext(fresh), dos::ErrorNoMoreFiles);
}

// WILDROLL leaves its own work file out of a listing of the current
// directory, however the pattern spells that directory; the directory is
// told by where it is, not by how it is named.
TEST_F(HostFiles, WhetherASearchLooksThroughTheCurrentDirectory)
{
    std::string base = directory.substr(directory.rfind('/') + 1);
    std::string upward = "..\\" + base + "\\*.*";
    std::string full = directory + "\\*.*";
    std::string fullWithDrive = "C:" + directory + "/*.*";
    for (const char* here : { "*.*", "WILDROLL.$$$", "C:*.*", "c:*.*", ".\\*.*", "SUB\\..\\*.*", upward.c_str(),
             full.c_str(), fullWithDrive.c_str() })
        EXPECT_TRUE(dos::SearchesCurrentDirectory(here)) << here;
    for (const char* elsewhere :
        { "SUB\\*.*", "DIRLINK\\*.*", "..\\*.*", "\\*.*", "A:*.*", "Q:*.*", "NOSUB\\*.*", "DATA.TXT\\*.*", "S*\\*.*" })
        EXPECT_FALSE(dos::SearchesCurrentDirectory(elsewhere)) << elsewhere;

    // From the subdirectory, the link to it leads to the same directory.
    ASSERT_EQ(::chdir("sub"), 0);
    EXPECT_TRUE(dos::SearchesCurrentDirectory("..\\DIRLINK\\*.*"));
    EXPECT_FALSE(dos::SearchesCurrentDirectory("..\\*.*"));
}

} // namespace
