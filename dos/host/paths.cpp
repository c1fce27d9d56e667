// Names cut into drive and components: the text of a name only, read as
// DOS reads it, before any directory is looked at.
#include "dos/host/paths.h"

#include "dos/name_field.h"

namespace dos::host {
namespace {

bool IsSeparator(char character) { return character == '\\' || character == '/'; }

} // namespace

void Split(const char* name, SplitName& split)
{
    std::string_view rest(name);
    split.letter = CurrentDriveLetter();
    if (rest.size() >= 2 && rest[1] == ':') {
        split.letter = static_cast<char>(rest[0] >= 'a' && rest[0] <= 'z' ? rest[0] - 'a' + 'A' : rest[0]);
        rest.remove_prefix(2);
    }
    split.kind = KindOfDrive(split.letter);
    split.fromRoot = !rest.empty() && IsSeparator(rest[0]);
    // Two separators in front of the path, after the drive or without one,
    // start a network name (\\MACHINE\SHARE) that DOS hands to a network
    // redirector; these machines have none, so the name names nothing.
    // Further on, a run of separators counts as one, as every DOS reads it.
    split.refused = split.fromRoot && rest.size() >= 2 && IsSeparator(rest[1]);
    size_t start = 0;
    for (size_t position = 0; position <= rest.size(); ++position) {
        if (position < rest.size() && !IsSeparator(rest[position]))
            continue;
        std::string_view piece = rest.substr(start, position - start);
        start = position + 1;
        split.refused = split.refused || DosRefusesComponent(piece);
        if (position == rest.size())
            split.final = piece;
        else if (!piece.empty())
            split.directories[split.directoryCount++] = piece;
    }
}

ErrorCode SplitField(const char* field, char (&name)[MaxNameLength + 1], SplitName& split)
{
    if (!CopyNameField(field, name))
        return ErrorPathNotFound;
    // A blank that the name tail kept as the name's own is a blank of the
    // name again.
    for (char& byte : name)
        if (byte == NameBlank)
            byte = ' ';
    Split(name, split);
    if (split.kind == DriveKind::Invalid)
        return ErrorInvalidDrive;
    return split.refused ? ErrorPathNotFound : Success;
}

} // namespace dos::host
