// What the parts of the POSIX layer share: the one place where errno
// becomes a DOS error number, and the program's arguments, from which the
// command tail is rebuilt.
#pragma once

#include "dos/host/os.h"
#include "dos/services.h"

#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

// Without 64-bit types a file of 2 GiB or more, an inode number past 2^32
// or a time after 2038 makes every call about that file fail: the build
// asks for them (_FILE_OFFSET_BITS=64 and _TIME_BITS=64 on a 32-bit
// processor), and no build may lose them.
static_assert(sizeof(off_t) >= 8, "the layer needs 64-bit file offsets: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(ino_t) >= 8, "the layer needs 64-bit inode numbers: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) >= 8, "the layer needs 64-bit times: build with _TIME_BITS=64");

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
