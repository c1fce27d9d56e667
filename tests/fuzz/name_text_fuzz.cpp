// Fuzzes the Windows layer's name rule and its UTF-8 codec over the test
// code page. The input is the DOS view's bytes of a name; its units
// (little-endian), its characters in the test code page and its UTF-8 are
// each a system's UTF-16 name.
#include "dos/host/os.h"
#include "dos/host/win32/name_text.h"
#include "dos/host/win32/utf8.h"
#include "require.h"
#include "test_code_page.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using namespace dos::host;
using namespace dos::host::win32;

namespace {

const fuzz::TestCodePage codePage;

// Whether bytes are well-formed UTF-8, by the table of the Unicode standard
// (its table 3-7): each lead byte allows its own range of second bytes.
bool IsUtf8(std::string_view bytes)
{
    struct Form {
        uint8_t firstLow, firstHigh, secondLow, secondHigh, length;
    };
    static constexpr Form Forms[] = {
        { 0x00, 0x7F, 0x00, 0x00, 1 },
        { 0xC2, 0xDF, 0x80, 0xBF, 2 },
        { 0xE0, 0xE0, 0xA0, 0xBF, 3 },
        { 0xE1, 0xEC, 0x80, 0xBF, 3 },
        { 0xED, 0xED, 0x80, 0x9F, 3 },
        { 0xEE, 0xEF, 0x80, 0xBF, 3 },
        { 0xF0, 0xF0, 0x90, 0xBF, 4 },
        { 0xF1, 0xF3, 0x80, 0xBF, 4 },
        { 0xF4, 0xF4, 0x80, 0x8F, 4 },
    };
    size_t at = 0;
    while (at < bytes.size()) {
        auto byte = [&](size_t index) { return static_cast<uint8_t>(bytes[at + index]); };
        const Form* form = nullptr;
        for (const Form& candidate : Forms)
            if (byte(0) >= candidate.firstLow && byte(0) <= candidate.firstHigh)
                form = &candidate;
        if (form == nullptr || bytes.size() - at < form->length)
            return false;
        if (form->length > 1 && (byte(1) < form->secondLow || byte(1) > form->secondHigh))
            return false;
        for (size_t index = 2; index < form->length; ++index)
            if (byte(index) < 0x80 || byte(index) > 0xBF)
                return false;
        at += form->length;
    }
    return true;
}

// Whether the test code page converts wide exactly, both ways.
bool ConvertsExactly(std::u16string_view wide)
{
    std::string bytes;
    std::u16string back;
    return codePage.Encode(wide, bytes) && codePage.Decode(bytes, back) && back == wide;
}

// A name that starts with U+0001 and converts exactly may read as an odd
// one; Windows holds no name with a control character, so the way back is
// only asked of the others.
bool CanHold(std::u16string_view wide) { return wide.empty() || wide[0] != u'\x01'; }

void CheckWide(std::u16string_view name)
{
    // The name in a buffer of exactly its length, so that a read past its
    // end stops the run.
    std::unique_ptr<char16_t[]> units(new char16_t[name.size()]);
    name.copy(units.get(), name.size());
    std::u16string_view wide(units.get(), name.size());

    std::string bytes = BytesOfName(wide, codePage);
    Require(bytes.empty() == wide.empty());
    std::u16string decoded;
    if (bytes == os::OddNamePrefix + Utf8Of(wide)) {
        Require(!ConvertsExactly(wide));
    } else {
        // No look-alike: the bytes read back as the very characters.
        Require(codePage.Decode(bytes, decoded) && decoded == wide);
    }

    // The way back leads to the same name, so that no two names give the
    // same bytes, except that a surrogate without its other half has no
    // UTF-8 and comes back as U+FFFD.
    if (CanHold(wide)) {
        std::u16string back;
        Require(WideOfName(bytes, codePage, back));
        Require(back == (ConvertsExactly(wide) ? std::u16string(wide) : fuzz::WithoutLoneSurrogates(wide)));
    }

    std::u16string again;
    Require(Utf16Of(Utf8Of(wide), again) && again == fuzz::WithoutLoneSurrogates(wide));
}

void CheckBytes(std::string_view bytes)
{
    // The codec takes exactly the well-formed UTF-8, and only in its one
    // spelling.
    std::u16string wide;
    bool utf8 = Utf16Of(bytes, wide);
    Require(utf8 == IsUtf8(bytes));
    if (utf8) {
        Require(Utf8Of(wide) == bytes);
        Require(fuzz::WithoutLoneSurrogates(wide) == wide);
        CheckWide(wide);
    } else {
        Require(wide.empty());
    }

    std::u16string decoded;
    bool inCodePage = codePage.Decode(bytes, decoded);
    if (inCodePage)
        CheckWide(decoded);

    std::u16string name;
    if (!WideOfName(bytes, codePage, name)) {
        Require(name.empty() && !inCodePage);
        return;
    }
    // Either an odd name that the listing gives as these very bytes, or the
    // bytes' characters in the code page; a second spelling of the same
    // characters (0xB1 for 0xB0) is the code page's and leads to that name.
    if (name != decoded) {
        Require(!bytes.empty() && bytes[0] == os::OddNamePrefix);
        Require(BytesOfName(name, codePage) == bytes);
    } else {
        Require(inCodePage);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckBytes(bytes);
    CheckWide(fuzz::UnitsOf(data, size));
    return 0;
}
