// How host names appear to DOS: templates, their match, and the DOS names
// and aliases of host names, each against a table of cases.
#include "dos/host/lookup.h"
#include "dos/host/names.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using dos::host::DosName;

std::string Eleven(const DosName& name) { return std::string(name, dos::host::DosNameLength); }

struct TemplateCase {
    const char* pattern;
    const char* expected; // 11 bytes
};

const TemplateCase TemplateCases[] = {
    { "*.*", "???????????" },
    { "*", "????????   " },
    { "*.", "????????   " },
    { "a*b.t*x", "A???????T??" },
    { "?", "?          " },
    { "abcdefghij.txtx", "ABCDEFGHTXT" },
    { "x.y.z", "X       Y  " },
    { ".", ".          " },
    { "..", "..         " },
    { ".txt", "        TXT" },
    { "wildroll.$$$", "WILDROLL$$$" },
};

TEST(HostNames, TemplateOfPattern)
{
    for (const auto& test : TemplateCases) {
        DosName searchTemplate;
        dos::host::MakeTemplate(test.pattern, searchTemplate);
        EXPECT_EQ(Eleven(searchTemplate), test.expected) << test.pattern;
    }
}

struct MatchCase {
    const char* pattern;
    const char* name; // 11 bytes
    bool matches;
};

const MatchCase MatchCases[] = {
    { "*.*", "README  TXT", true },
    { "*.*", "A          ", true },
    { "*", "README  TXT", false }, // a star alone leaves the extension blank
    { "*", "README     ", true },
    { "*.", "README     ", true },
    { "??", "A          ", true }, // "?" matches a blank
    { "??", "AB         ", true },
    { "??", "ABC        ", false },
    { "??", "AB      TXT", false },
    { "*.T?T", "X       TXT", true },
    { "*.T?T", "X       TX ", false },
    { "REA*.TXT", "README  TXT", true },
    { "readme.txt", "README  TXT", true },
    { "README.TX", "README  TXT", false },
    { "*.*", ".          ", true },
    { "*.TXT", ".          ", false },
};

// How DOS reads a typed component: what it keeps makes the template, what
// it drops past 8 or 3 does not count, wildcards included, but a byte that
// ends a name for DOS makes the component no name wherever it stands.
struct ReadCase {
    const char* component;
    bool reads;
    bool wildcards;
};

const ReadCase ReadCases[] = {
    { "F1.TXT", true, false },
    { "longnamexy.txtx", true, false },
    { "PLAIN.", true, false },
    { "F1.TXT\xe9", true, false }, // 80h and up, dropped
    { "F1.TXTX\x7f", true, false },
    { "LONGNAMEX*.TXT", true, false }, // a star past 8 is dropped with the rest
    { "F1.TXTX?", true, false },
    { "A*.TXT", true, true },
    { "F?", true, true },
    { ".", true, false },
    { "..", true, false },
    { "F1.TXT+", false, false },
    { "A.TXT:X", false, false },
    { "F1.TXT\t", false, false },
    { "LONGNAMEX[.TXT", false, false },
    { "*.TXT;", false, true },
    { "F1.TX\x01", false, false },
    { "F1+.TXT", false, false },
    { "A=B", false, false },
    { "A\"B", false, false },
    { "A.TXT.BAK", false, false },
    { ".TXT", false, false },
    { "", false, false },
};

TEST(HostNames, ReadingATypedComponent)
{
    for (const auto& test : ReadCases) {
        DosName read, made;
        EXPECT_EQ(dos::host::ReadDosComponent(test.component, read), test.reads) << test.component;
        dos::host::MakeTemplate(test.component, made);
        EXPECT_EQ(Eleven(read), Eleven(made)) << test.component;
        EXPECT_EQ(dos::host::HasWildcards(test.component), test.wildcards) << test.component;
    }
}

TEST(HostNames, TemplateMatchesName)
{
    for (const auto& test : MatchCases) {
        DosName searchTemplate, name;
        dos::host::MakeTemplate(test.pattern, searchTemplate);
        std::memcpy(name, test.name, sizeof name);
        EXPECT_EQ(dos::host::MatchesTemplate(searchTemplate, name), test.matches)
            << test.pattern << " against [" << test.name << "]";
    }
}

struct NameCase {
    const char* host;
    const char* prefix; // the DOS name's first bytes (for an alias, up to the "~")
    const char* extension; // the last 3 bytes
    bool alias;
};

const NameCase NameCases[] = {
    { "readme.txt", "README  ", "TXT", false },
    { "README.TXT", "README  ", "TXT", false },
    { "a", "A       ", "   ", false },
    { "12345678.123", "12345678", "123", false },
    { "{x}~-_@.$$$", "{X}~-_@ ", "$$$", false },
    { "123456789", "12~", "   ", true }, // name too long
    { "a.bcde", "AB~", "BCD", true }, // extension too long: dots dropped from the name
    { "my file.txt", "MY~", "TXT", true }, // a blank
    { "a+b.c", "A_~", "C  ", true }, // an invalid character becomes "_"
    { "\xc3\xa9t\xc3\xa9.txt", "__~", "TXT", true }, // bytes of 80h and up
    { ".profile", "PR~", "   ", true }, // a leading dot starts no extension
    { ".config.json", "CO~", "JSO", true },
    { "archive.tar.gz", "AR~", "GZ ", true }, // the extension follows the last dot
    { "...", "_~", "   ", true }, // nothing left of the name
    { "name.", "NA~", "   ", true }, // a trailing dot: an empty extension
    { "x. y", "XY~", "Y  ", true },
    { "a..b", "AB~", "B  ", true },
    { "abcdefgh.", "AB~", "   ", true },
    { ".txt", "TX~", "   ", true },
    { "....txt", "TX~", "   ", true }, // only dots in front of the last one
    { ".ab.txt", "AB~", "TXT", true },
};

TEST(HostNames, DosNameOfHostName)
{
    for (const auto& test : NameCases) {
        DosName name;
        dos::host::DosNameOf(test.host, name);
        std::string dosName = Eleven(name);
        // A search takes the name and its record text in one walk, with the
        // same outcome.
        DosName walked;
        char walkedText[13], formatted[13];
        dos::host::EntryNameOf(test.host, walked, walkedText);
        dos::host::FormatDosName(name, formatted);
        EXPECT_EQ(Eleven(walked), dosName) << test.host;
        EXPECT_EQ(std::string(walkedText, 13), std::string(formatted, 13)) << test.host;
        EXPECT_EQ(dosName.substr(0, std::strlen(test.prefix)), test.prefix) << test.host;
        EXPECT_EQ(dosName.substr(8), test.extension) << test.host;
        if (!test.alias)
            continue;
        // "~" is followed by five base-32 digits, then blanks to the end of
        // the name field.
        size_t tilde = dosName.find('~');
        ASSERT_NE(tilde, std::string::npos) << test.host;
        for (size_t index = tilde + 1; index < tilde + 6; ++index)
            EXPECT_TRUE(std::strchr("0123456789ABCDEFGHIJKLMNOPQRSTUV", dosName[index]) && dosName[index] != 0)
                << test.host;
        EXPECT_EQ(dosName.substr(tilde + 6, 8 - (tilde + 6)), std::string(8 - (tilde + 6), ' ')) << test.host;
        // An alias is itself a valid DOS name, so that it can be typed.
        char text[13];
        dos::host::FormatDosName(name, text);
        DosName again;
        EXPECT_TRUE(dos::host::ValidDosName(text, again)) << test.host << " gave " << text;
    }
}

TEST(HostNames, ExtensionMatchesAsTheDosNameWould)
{
    // The extension is judged from the host name's bytes, and must agree
    // with the DOS name that the search would otherwise make, alias or not.
    const char* extensions[] = { "???", "TXT", "T??", "   ", "GZ ", "JSO", "B  ", "Y  ", "C??" };
    // Besides the table's names, some whose last four bytes look like an
    // extension that the leading dots or an inner one make otherwise.
    std::vector<const char*> hosts = { "a.b.txt", "ab.t.t", "a b.txt", "x.tx." };
    for (const auto& test : NameCases)
        hosts.push_back(test.host);
    for (const char* host : hosts) {
        DosName name;
        dos::host::DosNameOf(host, name);
        for (const char* extension : extensions) {
            DosName searchTemplate;
            std::memcpy(searchTemplate, "????????", 8);
            std::memcpy(searchTemplate + 8, extension, 3);
            EXPECT_EQ(
                dos::host::ExtensionMatches(searchTemplate, host), dos::host::MatchesTemplate(searchTemplate, name))
                << host << " against " << extension;
        }
    }
}

TEST(HostNames, AliasesDependOnTheWholeNameOnly)
{
    // The same name gives the same alias every time; names that share
    // their first characters and extension still differ in the hash.
    std::set<std::string> aliases;
    for (int number = 0; number < 200; ++number) {
        std::string host = "long file name " + std::to_string(number) + ".text";
        DosName first, second;
        dos::host::DosNameOf(host, first);
        dos::host::DosNameOf(host, second);
        ASSERT_EQ(Eleven(first), Eleven(second));
        aliases.insert(Eleven(first));
    }
    EXPECT_EQ(aliases.size(), 200u);
}

TEST(HostNames, FormatForTheSearchRecord)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        { "README  TXT", "README.TXT" },
        { "A          ", "A" },
        { "12345678123", "12345678.123" },
        { ".          ", "." },
        { "..         ", ".." },
        { "PROBEDISK  ", "PROBEDIS.K" },
    };
    for (const auto& test : cases) {
        DosName name;
        std::memcpy(name, test.name, sizeof name);
        char text[13];
        std::memset(text, 'x', sizeof text);
        dos::host::FormatDosName(name, text);
        EXPECT_STREQ(text, test.text);
    }
}

// A listed entry goes by the volume's own short name where the file system
// keeps one (Windows), else by its DOS name under the alias rule: a volume
// without short names, and every POSIX host. A short name that is no valid
// 8.3 name is not taken.
struct ListedCase {
    const char* name;
    const char* shortName;
    const char* expected; // the record's text
};

const ListedCase ListedCases[] = {
    { "A Long Name.text", "ALONGN~1.TEX", "ALONGN~1.TEX" }, { "A Long Name.text", "", nullptr },
    { "A Long Name.text", "A LONG.TEX", nullptr }, { "readme.txt", "", "README.TXT" },
    { "\x01"
      "caf\xc3\xa9.txt",
        "", nullptr }, // a name that the code page cannot hold
};

TEST(HostNames, ListedEntryTakesTheVolumeShortNameElseTheAlias)
{
    for (const auto& test : ListedCases) {
        dos::host::os::ListedEntry entry;
        entry.name = test.name;
        entry.shortName = test.shortName;
        DosName name;
        char text[13];
        dos::host::ListedNameOf(entry, name, text);
        char aliasText[13];
        DosName alias;
        dos::host::EntryNameOf(test.name, alias, aliasText);
        EXPECT_STREQ(text, test.expected ? test.expected : aliasText) << test.name << " / " << test.shortName;
    }
}

} // namespace
