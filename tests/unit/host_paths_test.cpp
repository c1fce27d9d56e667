// The text of a name as DOS cuts it: drive, root, directory components and
// final component, against a table of spellings. No folder is looked at, so
// no scratch folder is needed; names without a drive take the current one.
#include "dos/host/paths.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using dos::host::SplitName;

struct SplitCase {
    const char* name;
    char letter; // 0: the current drive
    bool fromRoot;
    const char* directories; // joined by '|'
    const char* final;
    bool refused;
};

const SplitCase SplitCases[] = {
    { "F1.TXT", 0, false, "", "F1.TXT", false },
    { "a:x", 'A', false, "", "x", false },
    { "b:\\", 'B', true, "", "", false },
    { "C:\\DIR\\SUB\\*.BAK", 'C', true, "DIR|SUB", "*.BAK", false },
    // Either separator, and a run of them inside the path counts as one.
    { "dir/sub\\\\x.y", 0, false, "dir|sub", "x.y", false },
    { "..\\..\\F", 0, false, "..|..", "F", false },
    { "DIR\\", 0, false, "DIR", "", false },
    // Two separators in front start a network name, which names nothing.
    { "\\\\SERVER\\SHARE\\F", 0, true, "SERVER|SHARE", "F", true },
    { "A:\\\\X", 'A', true, "", "X", true },
    // A second dot makes a component no name, wherever it stands.
    { "A.B.C\\F", 0, false, "A.B.C", "F", true },
    { "DIR\\A..TXT", 0, false, "DIR", "A..TXT", true },
};

std::string Joined(const SplitName& split)
{
    std::string joined;
    for (int index = 0; index < split.directoryCount; ++index) {
        if (index > 0)
            joined += '|';
        joined += split.directories[index];
    }
    return joined;
}

TEST(HostPaths, SplitCutsTheNameAsDosDoes)
{
    for (const auto& test : SplitCases) {
        SplitName split;
        dos::host::Split(test.name, split);
        char letter = test.letter != 0 ? test.letter : dos::host::CurrentDriveLetter();
        EXPECT_EQ(split.letter, letter) << test.name;
        EXPECT_EQ(split.fromRoot, test.fromRoot) << test.name;
        EXPECT_EQ(Joined(split), test.directories) << test.name;
        EXPECT_EQ(split.final, test.final) << test.name;
        EXPECT_EQ(split.refused, test.refused) << test.name;
    }
}

TEST(HostPaths, SplitFieldAnswersBeforeAnyFolderIsRead)
{
    struct FieldCase {
        const char* field;
        dos::ErrorCode expected;
    };
    const FieldCase cases[] = {
        { "F1.TXT     ", dos::Success },
        // The name ends at its first blank; what follows is not read.
        { "DIR\\F A.B.C", dos::Success },
        { "A.B.C\\F ", dos::ErrorPathNotFound },
        { "1:\\F ", dos::ErrorInvalidDrive },
    };
    for (const auto& test : cases) {
        char name[dos::MaxNameLength + 1];
        SplitName split;
        EXPECT_EQ(dos::host::SplitField(test.field, name, split), test.expected) << test.field;
    }
    // A field longer than any DOS name names nothing.
    std::string longField(dos::MaxNameLength + 1, 'A');
    char name[dos::MaxNameLength + 1];
    SplitName split;
    EXPECT_EQ(dos::host::SplitField(longField.c_str(), name, split), dos::ErrorPathNotFound);
}

} // namespace
