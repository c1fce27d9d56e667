#include "dos/host/names.h"

#include <cstring>

namespace dos::host {
namespace {

constexpr int BaseLength = 8;
constexpr int ExtensionLength = 3;

// Letters of either case, digits and the marks that DOS allows in a name.
struct CharacterTable {
    bool valid[256] {};
    constexpr CharacterTable()
    {
        for (int byte = 0; byte < 256; ++byte)
            valid[byte] = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        for (const char* mark = "!#$%&'()@^_`{}~-"; *mark != '\0'; ++mark)
            valid[static_cast<unsigned char>(*mark)] = true;
    }
};
constexpr CharacterTable NameCharacters;

char UpperCase(unsigned char byte) { return static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte); }

// The byte as it may stand in an alias: spaces and dots are dropped (0),
// invalid bytes and every byte of 80h or more become "_".
char Sanitised(unsigned char byte)
{
    if (byte == ' ' || byte == '.')
        return 0;
    return IsDosNameCharacter(byte) ? UpperCase(byte) : '_';
}

// FNV-1a over the raw name bytes; the alias takes 25 bits of it.
uint32_t NameHash(std::string_view host)
{
    uint32_t hash = 2166136261u;
    for (unsigned char byte : host) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash ^ (hash >> 25);
}

} // namespace

bool IsDosNameCharacter(unsigned char byte) { return NameCharacters.valid[byte]; }

// One walk over the bytes, since a search asks this of every entry it
// reads. Name and text are filled as the walk goes, so they hold bytes of
// no meaning when the host name is no valid one.
bool ValidDosName(std::string_view host, DosName& name, char (&text)[13])
{
    std::memset(name, ' ', DosNameLength);
    std::memset(text, 0, sizeof text);
    size_t length = host.size();
    size_t index = 0;
    for (; index < length && host[index] != '.'; ++index) {
        if (index == BaseLength || !IsDosNameCharacter(static_cast<unsigned char>(host[index])))
            return false;
        text[index] = name[index] = UpperCase(static_cast<unsigned char>(host[index]));
    }
    if (index == 0)
        return false;
    if (index == length)
        return true;
    text[index] = '.';
    // A further dot is no name character, so it ends the walk too.
    size_t extension = 0;
    for (++index; index < length; ++index, ++extension) {
        if (extension == ExtensionLength || !IsDosNameCharacter(static_cast<unsigned char>(host[index])))
            return false;
        text[index] = name[BaseLength + extension] = UpperCase(static_cast<unsigned char>(host[index]));
    }
    return extension > 0;
}

bool ValidDosName(std::string_view host, DosName& name)
{
    char text[13];
    return ValidDosName(host, name, text);
}

void DosNameOf(std::string_view host, DosName& name)
{
    if (ValidDosName(host, name))
        return;
    std::memset(name, ' ', DosNameLength);

    int kept = 0;
    for (unsigned char byte : host) {
        if (char alias = Sanitised(byte); alias != 0 && kept < 2)
            name[kept++] = alias;
    }
    if (kept == 0)
        name[kept++] = '_';
    name[kept++] = '~';
    constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    uint32_t hash = NameHash(host);
    for (int digit = 0; digit < 5; ++digit, hash >>= 5)
        name[kept++] = Digits[hash & 31];

    // The extension is what follows the last dot; dots that lead the name
    // (as in ".profile") do not start one.
    size_t first = host.find_first_not_of('.');
    size_t dot = host.rfind('.');
    if (first == std::string_view::npos || dot == std::string_view::npos || dot < first)
        return;
    int extensionKept = 0;
    for (unsigned char byte : host.substr(dot + 1)) {
        if (char alias = Sanitised(byte); alias != 0 && extensionKept < ExtensionLength)
            name[BaseLength + extensionKept++] = alias;
    }
}

void MakeTemplate(std::string_view pattern, DosName& searchTemplate)
{
    std::memset(searchTemplate, ' ', DosNameLength);
    if (pattern == "." || pattern == "..") {
        std::memcpy(searchTemplate, pattern.data(), pattern.size());
        return;
    }
    size_t dot = pattern.find('.');
    std::string_view base = pattern.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view {} : pattern.substr(dot + 1);
    auto fill = [](std::string_view part, char* field, int width) {
        for (int index = 0; index < width && index < static_cast<int>(part.size()); ++index) {
            if (part[index] == '*') {
                std::memset(field + index, '?', width - index);
                return;
            }
            field[index] = UpperCase(static_cast<unsigned char>(part[index]));
        }
    };
    fill(base, searchTemplate, BaseLength);
    // The extension ends at a further dot, as the name ends at the first.
    fill(extension.substr(0, extension.find('.')), searchTemplate + BaseLength, ExtensionLength);
}

bool HasWildcards(std::string_view component) { return component.find_first_of("?*") != std::string_view::npos; }

bool MatchesTemplate(const DosName& searchTemplate, const DosName& name)
{
    // Without an early way out the compiler turns the loop into a few wide
    // comparisons; a search asks this of every entry it reads.
    bool differs = false;
    for (int index = 0; index < DosNameLength; ++index)
        differs |= searchTemplate[index] != '?' && searchTemplate[index] != name[index];
    return !differs;
}

void FormatDosName(const DosName& name, char (&text)[13])
{
    std::memset(text, 0, sizeof text);
    int length = 0;
    int baseEnd = BaseLength;
    while (baseEnd > 0 && name[baseEnd - 1] == ' ')
        --baseEnd;
    for (int index = 0; index < baseEnd; ++index)
        text[length++] = name[index];
    int extensionEnd = ExtensionLength;
    while (extensionEnd > 0 && name[BaseLength + extensionEnd - 1] == ' ')
        --extensionEnd;
    if (extensionEnd > 0) {
        text[length++] = '.';
        for (int index = 0; index < extensionEnd; ++index)
            text[length++] = name[BaseLength + index];
    }
}

} // namespace dos::host
