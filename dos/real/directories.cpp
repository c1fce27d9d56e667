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
// last backslash. Drive letters, "." and "..", substituted and joined
// drives are all resolved by DOS itself, so two spellings of one directory
// give the same text.
bool CanonicalDirectory(const char* name, char (&canonical)[CanonicalLength], int& length)
{
    Registers registers;
    registers.ax = 0x6000;
    registers.si = Offset(name);
    registers.di = Offset(canonical);
    CallDos(registers);
    if (registers.carry)
        return false;
    length = -1;
    for (int index = 0; index < CanonicalLength && canonical[index] != '\0'; ++index)
        if (canonical[index] == '\\')
            length = index;
    return length >= 0;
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
    int start = 0;
    for (int index = 0; name[index] != '\0'; ++index) {
        if (!IsSeparator(name[index]))
            continue;
        if (index - start != 1 || name[start] != '.')
            return false;
        start = index + 1;
    }
    return true;
}

} // namespace

bool SearchesCurrentDirectory(const char* field)
{
    char name[MaxNameLength + 1];
    if (!CopyNameField(field, name))
        return false;
    if (DosMajorVersion() < 3)
        return SpelledAsCurrentDirectory(name);

    char searched[CanonicalLength];
    char current[CanonicalLength];
    int searchedLength;
    int currentLength;
    if (!CanonicalDirectory(name, searched, searchedLength) || !CanonicalDirectory(NameHere, current, currentLength))
        return false;
    if (searchedLength != currentLength)
        return false;
    for (int index = 0; index < searchedLength; ++index)
        if (searched[index] != current[index])
            return false;
    return true;
}

} // namespace dos
