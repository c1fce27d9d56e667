// What the parts of the POSIX layer share: the one place where errno
// becomes a DOS error number, and the program's arguments, from which the
// command tail is rebuilt.
#pragma once

#include "dos/host/os.h"
#include "dos/services.h"

#include <string_view>
#include <sys/stat.h>

namespace dos::host::posix {

// errno as the DOS error number that DOS would give for the same failure.
ErrorCode ErrorFromErrno(int error);

// The disk error byte for a failed open or read of a diskette's device or
// image with this errno.
uint8_t DiskErrorFromErrno(int error);

// The status of an entry as the DOS view needs it; the attributes are
// left to the caller, who knows the entry's name.
void FillStatus(const struct stat& status, os::EntryStatus& entry);

// The descriptor of a file; NoFile is none, which every call refuses.
inline int DescriptorOf(os::File file) { return file == os::NoFile ? -1 : static_cast<int>(file); }

// The descriptor of an open directory, which looks names up in it only.
int DescriptorOf(const os::Directory& directory);

// The calls of MakeFile that give an exclusive file its name while the
// endings are held. StartNaming comes first, and answers false once an
// ending has removed what was noted: the run is ending, and nothing is to
// be made. NoteMadeFile notes the file from the moment its name can lead to
// it (before the link that names an unnamed file, right after an O_EXCL
// create), so that the bound or a further ending removes it before its
// guard comes. EndNaming follows the call that named it, and removes the
// file itself should an ending have looked for it before it had the name;
// no ending ends the run in between. ForgetMadeFile forgets a note when
// the making fails after all.
bool StartNaming();
void NoteMadeFile(int directory, std::string_view name, int descriptor);
void EndNaming(int directory, std::string_view name, int descriptor, bool named);
void ForgetMadeFile();

// The program's arguments, from which the command tail is rebuilt.
void SetArguments(int argc, char** argv);

} // namespace dos::host::posix
