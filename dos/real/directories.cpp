// Where a search looks on DOS: the directory that holds a name's final
// component, compared with the current directory of the current drive.
#include "dos/name_field.h"
#include "dos/real/interrupts.h"
#include "dos/services.h"

namespace dos {
using namespace real;

namespace {

// DOS writes a canonical name of at most 128 bytes, its zero included.
constexpr int CanonicalLength = 128;

// A name without drive and directory lies in the current directory; any
// one does, whether or not such a file exists.
constexpr char NameHere[] = "X";

bool IsSeparator(char character) { return character == '\\' || character == '/'; }

// The canonical name that DOS makes of name (function 60h, from DOS 3.0
// on), and the length of its directory part: everything in front of its
// last backslash, 0 when DOS cannot make the name. Drive letters, "." and
// "..", substituted and joined drives are all resolved by DOS itself, so
// two spellings of one directory give the same text.
uint8_t CanonicalDirectory(const char* name, char (&canonical)[CanonicalLength])
{
    Registers registers;
    registers.ax = 0x6000;
    registers.si = Offset(name);
    registers.di = Offset(canonical);
    CallDos(registers);
    uint8_t length = 0;
    if (!registers.carry)
        for (uint8_t index = 0; index < CanonicalLength && canonical[index] != '\0'; ++index)
            if (canonical[index] == '\\')
                length = index;
    return length;
}

// Before DOS 3.0 there is no canonical name, so only the spelling can tell:
// no drive or the current one, and no directory but ".".
bool SpelledAsCurrentDirectory(const char* name)
{
    if (name[0] != '\0' && name[1] == ':') {
        if ((name[0] & ~0x20) != GetCurrentDrive())
            return false;
        name += 2;
    }
    const char* start = name;
    for (; *name != '\0'; ++name) {
        if (!IsSeparator(*name))
            continue;
        if (name - start != 1 || *start != '.')
            return false;
        start = name + 1;
    }
    return true;
}

} // namespace

bool SearchesCurrentDirectory(const char* field)
{
    char name[MaxNameLength + 1];
    if (!CopyNameField(field, name))
        return false;
    if (dosMajorVersion < 3)
        return SpelledAsCurrentDirectory(name);

    // A canonical name begins with the drive, so a directory part is never
    // empty.
    char searched[CanonicalLength];
    char current[CanonicalLength];
    uint8_t length = CanonicalDirectory(name, searched);
    if (length == 0 || length != CanonicalDirectory(NameHere, current))
        return false;
    for (uint8_t index = 0; index < length; ++index)
        if (searched[index] != current[index])
            return false;
    return true;
}

} // namespace dos
