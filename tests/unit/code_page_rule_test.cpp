// What the Windows layer asks of a code page's conversions. Windows refuses
// a conversion into UTF-8 that asks for no best fit or for a default
// character, and wine does not: this is where that rule is held to.
#include "dos/host/win32/code_page.h"

#include <gtest/gtest.h>

namespace {

using dos::host::win32::ConversionRuleOf;

TEST(CodePageRule, EachCodePageIsAskedOnlyWhatItTakes)
{
    const struct {
        unsigned codePage;
        bool flagsAndDefault;
        bool refuseInvalid;
    } cases[] = {
        { 437, true, true }, // the OEM code page of an English Windows
        { 850, true, true },
        { 932, true, true }, // a code page with lead bytes
        { 65001, false, true }, // UTF-8 as the OEM code page
        { 54936, false, true },
        { 65000, false, false }, // UTF-7
        { 50220, false, false }, // stateful ISO-2022
        { 57002, false, false }, // ISCII
        { 57011, false, false },
    };
    for (const auto& test : cases) {
        auto rule = ConversionRuleOf(test.codePage);
        EXPECT_EQ(rule.noBestFit, test.flagsAndDefault) << test.codePage;
        EXPECT_EQ(rule.askDefaulted, test.flagsAndDefault) << test.codePage;
        EXPECT_EQ(rule.refuseInvalid, test.refuseInvalid) << test.codePage;
    }
}

} // namespace
