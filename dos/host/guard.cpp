// The guard of a work file: while it holds, an ending of the run from
// outside removes the file. The layer catches the endings from the start of
// the run; the DOS view finds the file's folder and host name and hands
// them to the layer with the open file.
#include "dos/host/handles.h"
#include "dos/host/lookup.h"
#include "dos/host/paths.h"
#include "dos/host/resolve.h"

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
    if (!entry || entry->file == os::NoFile)
        return;
    char name[MaxNameLength + 1];
    SplitName split;
    HostDirectory directory;
    HostEntry named;
    if (SplitField(field, name, split) != Success || split.kind != DriveKind::Host
        || FindNamedHostEntry(split, directory, named) != Success)
        return;
    // The layer makes sure that it removes the very file that is open: by
    // its handle, or by its name only while the name leads to it.
    os::GuardFile(directory, named.name, entry->file);
}

void ReleaseWorkFile() { os::ReleaseFile(); }

} // namespace dos
