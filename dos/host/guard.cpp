// The guard of a work file: while it holds, an ending of the run from
// outside removes the file. The layer catches the endings from the start of
// the run; the DOS view checks that the name leads to the very file that
// is open before it hands both to the layer.
#include "dos/host/files.h"
#include "dos/host/handles.h"

namespace dos {
using namespace host;

// The layer catches the endings from the start of the run, so there is
// nothing to make ready.
void PrepareWorkFileGuard() { }

void GuardWorkFile(const char* field, Handle handle)
{
    ReleaseWorkFile();
    // However the guarding goes, the endings that Create New held come in
    // once it is done.
    struct AllowAtReturn {
        ~AllowAtReturn() { os::AllowEndings(); }
    } allow;
    OpenEntry* entry = FindOpenFile(handle);
    os::EntryStatus opened;
    if (!entry || entry->file == os::NoFile || os::StatusOfFile(entry->file, opened) != Success)
        return;
    char name[MaxNameLength + 1];
    SplitName split;
    HostDirectory directory;
    HostEntry named;
    if (SplitField(field, name, split) != Success || split.kind != DriveKind::Host
        || FindNamedHostEntry(split, directory, named) != Success)
        return;
    // The name must lead to the very file that is open, or there is nothing
    // that a handler could safely remove.
    if (named.status.identity[0] != opened.identity[0] || named.status.identity[1] != opened.identity[1])
        return;
    os::GuardFile(directory, named.name, entry->file);
}

void ReleaseWorkFile() { os::ReleaseFile(); }

} // namespace dos
