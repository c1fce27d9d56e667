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

// A file that MakeFile makes exclusively while the endings are held, noted
// from the moment its name leads to it until the hold ends, so that the
// bound or a further ending removes it before its guard comes; and the
// same forgotten when the making fails after all.
void NoteMadeFile(int directory, std::string_view name, int descriptor);
void ForgetMadeFile();

// The program's arguments, from which the command tail is rebuilt.
void SetArguments(int argc, char** argv);

} // namespace dos::host::posix
