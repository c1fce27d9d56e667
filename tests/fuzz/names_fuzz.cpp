// Fuzzes the host name mapping and the template match: the input's first
// line is a host name, the rest a pattern.
#include "dos/host/names.h"
#include "require.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace dos::host;

namespace {

bool IsNameByte(char byte) { return byte == ' ' || IsDosNameCharacter(static_cast<unsigned char>(byte)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('\n');
    std::string_view host = input.substr(0, cut);
    std::string_view pattern = cut == std::string_view::npos ? std::string_view {} : input.substr(cut + 1);
    // A host name never holds a zero byte or a separator.
    host = host.substr(0, host.find_first_of(std::string_view("\0/", 2)));

    DosName name;
    DosNameOf(host, name);
    for (char byte : name)
        Require(IsNameByte(byte));
    DosName valid;
    if (ValidDosName(host, valid))
        Require(std::memcmp(valid, name, DosNameLength) == 0);

    // The name as a search record shows it finds that name again, unless it
    // is one of the dot entries, which stand for themselves.
    char text[13];
    FormatDosName(name, text);
    Require(std::memchr(text, '\0', sizeof text) != nullptr);
    if (text[0] != '.' && text[0] != '\0') {
        DosName again;
        MakeTemplate(text, again);
        Require(MatchesTemplate(again, name));
    }

    DosName searchTemplate;
    MakeTemplate(pattern, searchTemplate);
    bool matches = MatchesTemplate(searchTemplate, name);
    if (!HasWildcards(pattern) && matches)
        Require(std::memcmp(searchTemplate, name, DosNameLength) == 0);
    DosName everything;
    MakeTemplate("*.*", everything);
    Require(MatchesTemplate(everything, name));
    return 0;
}
