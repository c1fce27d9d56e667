#include "dos/host/names.h"

#include <cstring>

namespace dos::host {
namespace {

constexpr int BaseLength = 8;
constexpr int ExtensionLength = 3;

constexpr char UpperCase(unsigned char byte)
{
    return static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
}

// Each byte as it stands in a DOS name, upper-cased, or 0 when DOS allows
// no such byte in a name: letters of either case, digits and a few marks
// are allowed.
struct CharacterTable {
    char inName[256] {};
    constexpr CharacterTable()
    {
        for (int byte = 0; byte < 256; ++byte)
            if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
                inName[byte] = UpperCase(static_cast<unsigned char>(byte));
        for (const char* mark = "!#$%&'()@^_`{}~-"; *mark != '\0'; ++mark)
            inName[static_cast<unsigned char>(*mark)] = *mark;
    }
};
constexpr CharacterTable NameCharacters;

// The byte as it may stand in an alias: spaces and dots are dropped (0),
// invalid bytes and every byte of 80h or more become "_".
char Sanitised(unsigned char byte)
{
    // Most bytes of a name may stand in a DOS name, and are told by the
    // table alone.
    if (char inName = NameCharacters.inName[byte]; inName != 0)
        return inName;
    return byte == ' ' || byte == '.' ? 0 : '_';
}

// FNV-1a over the raw name bytes; the alias takes 25 bits of it. Four
// bytes a round spare most of the loop's own steps: a long name is hashed
// for every entry that a search reads.
uint32_t NameHash(std::string_view host)
{
    constexpr uint32_t Prime = 16777619u;
    uint32_t hash = 2166136261u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(host.data());
    size_t index = 0;
    for (; index + 4 <= host.size(); index += 4) {
        hash = (hash ^ bytes[index]) * Prime;
        hash = (hash ^ bytes[index + 1]) * Prime;
        hash = (hash ^ bytes[index + 2]) * Prime;
        hash = (hash ^ bytes[index + 3]) * Prime;
    }
    for (; index < host.size(); ++index)
        hash = (hash ^ bytes[index]) * Prime;
    return hash ^ (hash >> 25);
}

// Where the bytes of an alias's extension start: behind the last dot, when
// something other than dots stands in front of it (dots that lead the name,
// as in ".profile", start no extension); else at the end.
inline size_t ExtensionStart(std::string_view host)
{
    // Most names end in a dot and three bytes that are no dots, and start
    // with a byte that is none.
    size_t size = host.size();
    if (size > 4 && host[size - 4] == '.' && host[size - 3] != '.' && host[size - 2] != '.' && host[size - 1] != '.'
        && host[0] != '.')
        return size - 3;
    size_t dot = host.size();
    while (dot > 0 && host[dot - 1] != '.')
        --dot;
    if (dot == 0)
        return host.size();
    size_t first = 0;
    while (first < dot && host[first] == '.')
        ++first;
    return first < dot ? dot : host.size();
}

// The extension of the alias, into three blanks: the first three bytes that
// an alias keeps from ExtensionStart on. For a valid 8.3 name this is its
// own extension, upper-cased, so it is the extension of every host name's
// DOS name.
void AliasExtension(std::string_view host, char* extension)
{
    size_t start = ExtensionStart(host);
    // Most extensions start with three bytes that a DOS name may hold.
    if (start + ExtensionLength <= host.size()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(host.data()) + start;
        char first = NameCharacters.inName[bytes[0]];
        char second = NameCharacters.inName[bytes[1]];
        char third = NameCharacters.inName[bytes[2]];
        if (first != 0 && second != 0 && third != 0) {
            extension[0] = first;
            extension[1] = second;
            extension[2] = third;
            return;
        }
    }
    int kept = 0;
    for (size_t index = start; index < host.size() && kept < ExtensionLength; ++index) {
        if (char alias = Sanitised(static_cast<unsigned char>(host[index])); alias != 0)
            extension[kept++] = alias;
    }
}

} // namespace

bool IsDosNameCharacter(unsigned char byte) { return NameCharacters.inName[byte] != 0; }

bool ValidDosName(std::string_view host, DosName& name)
{
    size_t dot = host.find('.');
    std::string_view base = host.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view {} : host.substr(dot + 1);
    if (base.empty() || base.size() > BaseLength || extension.size() > ExtensionLength)
        return false;
    if (dot != std::string_view::npos && extension.empty())
        return false;
    for (unsigned char byte : base)
        if (!IsDosNameCharacter(byte))
            return false;
    for (unsigned char byte : extension)
        if (!IsDosNameCharacter(byte))
            return false;
    std::memset(name, ' ', DosNameLength);
    for (size_t index = 0; index < base.size(); ++index)
        name[index] = UpperCase(base[index]);
    for (size_t index = 0; index < extension.size(); ++index)
        name[BaseLength + index] = UpperCase(extension[index]);
    return true;
}

namespace {

// The alias of a name that is no valid 8.3 name without its digits: its
// first two bytes that an alias keeps, "~", five blanks where the digits go,
// and AliasExtension. The answer is where the digits go.
int AliasShape(std::string_view host, DosName& name)
{
    std::memset(name, ' ', DosNameLength);

    // Most names start with two bytes that a DOS name may hold. Otherwise
    // the walk stops at the second byte kept: the hash reads the whole name
    // anyway.
    int kept = 0;
    if (host.size() >= 2) {
        char first = NameCharacters.inName[static_cast<unsigned char>(host[0])];
        char second = NameCharacters.inName[static_cast<unsigned char>(host[1])];
        if (first != 0 && second != 0) {
            name[0] = first;
            name[1] = second;
            kept = 2;
        }
    }
    for (size_t index = 0; index < host.size() && kept < 2; ++index) {
        if (char alias = Sanitised(static_cast<unsigned char>(host[index])); alias != 0)
            name[kept++] = alias;
    }
    if (kept == 0)
        name[kept++] = '_';
    name[kept++] = '~';
    AliasExtension(host, name + BaseLength);
    return kept;
}

// The whole alias: AliasShape and five digits of the name's hash.
void AliasOf(std::string_view host, DosName& name)
{
    int digitsAt = AliasShape(host, name);
    // Five digits of base 32, "0" to "9" and "A" to "V".
    constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    uint32_t hash = NameHash(host);
    for (int digit = 0; digit < 5; ++digit, hash >>= 5)
        name[digitsAt + digit] = Digits[hash & 31];
}

} // namespace

void DosNameOf(std::string_view host, DosName& name)
{
    if (!ValidDosName(host, name))
        AliasOf(host, name);
}

bool ExtensionMatches(const DosName& searchTemplate, std::string_view host)
{
    // AliasExtension's bytes, each compared as soon as it is known: most
    // names differ in the first.
    const char* wanted = searchTemplate + BaseLength;
    int kept = 0;
    for (size_t index = ExtensionStart(host); index < host.size() && kept < ExtensionLength; ++index) {
        char alias = Sanitised(static_cast<unsigned char>(host[index]));
        if (alias == 0)
            continue;
        if (wanted[kept] != '?' && wanted[kept] != alias)
            return false;
        ++kept;
    }
    for (; kept < ExtensionLength; ++kept)
        if (wanted[kept] != '?' && wanted[kept] != ' ')
            return false;
    return true;
}

bool PlainDosName(const char* host, DosName& name, char (&text)[13])
{
    std::memset(name, ' ', DosNameLength);
    std::memset(text, 0, sizeof text);
    int length = 0;
    for (char byte; (byte = NameCharacters.inName[static_cast<unsigned char>(host[length])]) != 0; ++length) {
        if (length == BaseLength)
            return false;
        text[length] = name[length] = byte;
    }
    if (length == 0)
        return false;
    if (host[length] == '\0')
        return true;
    if (host[length] != '.')
        return false;
    text[length] = '.';
    const char* extension = host + length + 1;
    int extensionLength = 0;
    for (char byte; (byte = NameCharacters.inName[static_cast<unsigned char>(extension[extensionLength])]) != 0;
         ++extensionLength) {
        if (extensionLength == ExtensionLength)
            return false;
        text[length + 1 + extensionLength] = name[BaseLength + extensionLength] = byte;
    }
    return extensionLength > 0 && extension[extensionLength] == '\0';
}

void EntryNameOf(const char* host, DosName& name, char (&text)[13])
{
    if (!PlainDosName(host, name, text))
        AliasNameOf(host, name, text);
}

void AliasNameOf(std::string_view host, DosName& name, char (&text)[13])
{
    // PlainDosName takes every valid 8.3 name, so this one gets its alias.
    AliasOf(host, name);
    FormatDosName(name, text);
}

void AliasShapeOf(std::string_view host, DosName& name) { AliasShape(host, name); }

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
    // A component with a second dot names nothing and never gets this far
    // from a path; cut at that dot, the template still stays in its field.
    fill(extension.substr(0, extension.find('.')), searchTemplate + BaseLength, ExtensionLength);
}

bool DosRefusesComponent(std::string_view component)
{
    if (component == "." || component == "..")
        return false;
    size_t dot = component.find('.');
    return dot != std::string_view::npos && component.find('.', dot + 1) != std::string_view::npos;
}

namespace {

// The bytes that end a name for DOS: it reads the component up to the
// first of them.
bool EndsName(unsigned char byte)
{
    return byte <= ' ' || std::string_view("\"/\\[]:<|>+=;,").find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

bool ReadDosComponent(std::string_view component, DosName& searchTemplate)
{
    MakeTemplate(component, searchTemplate);
    if (component == "." || component == "..")
        return true;
    if (component.empty() || component[0] == '.' || DosRefusesComponent(component))
        return false;
    for (unsigned char byte : component)
        if (EndsName(byte))
            return false;
    return true;
}

bool HasWildcards(std::string_view component)
{
    DosName searchTemplate;
    MakeTemplate(component, searchTemplate);
    return std::memchr(searchTemplate, '?', DosNameLength) != nullptr;
}

bool MatchesTemplate(const DosName& searchTemplate, const DosName& name)
{
    for (int index = 0; index < DosNameLength; ++index)
        if (searchTemplate[index] != '?' && searchTemplate[index] != name[index])
            return false;
    return true;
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
