// What the parts of the Windows layer share: the one place where a Win32
// error becomes a DOS error number (errors.cpp), and the conversions
// between the DOS view's name bytes and the UTF-16 names of the system.
#pragma once

#include "dos/host/os.h"

#include <string>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace dos::host::win32 {

// GetLastError's value as the DOS error number for the same failure.
ErrorCode ErrorFromWin32(DWORD error);

// The calls whose failures DOS tells apart from the general rule:
// - a status by name: a name that the directory does not hold, or cannot
//   hold, is not there (file not found), whatever the system says of it;
// - a directory that cannot be opened: a volume that cannot be read (no
//   medium in a card reader or CD drive, a network drive that is gone) is
//   not ready, anything else is "path not found";
// - a listing that cannot start: Success where the directory is only empty;
// - a read: Success where the input has ended (a pipe whose writer closed).
ErrorCode ErrorFromStatusByName(DWORD error);
ErrorCode ErrorFromUnreadableDirectory(DWORD error);
ErrorCode ErrorFromListing(DWORD error);
ErrorCode ErrorFromRead(DWORD error);

// GetLastError's value, after a failed open or read of a diskette's device
// or image, as the disk error byte of INT 25h.
uint8_t DiskErrorFromWin32(DWORD error);

// The DOS view's bytes of a name as UTF-16: OEM code-page bytes, or a name
// that starts with the odd-name mark and holds UTF-8. false when the bytes
// name nothing the system can hold.
bool WideOf(std::string_view bytes, std::wstring& wide);

// A UTF-16 name as the DOS view's bytes: its OEM code-page bytes when every
// character converts exactly, else the odd-name mark and UTF-8.
std::string BytesOf(std::wstring_view wide);

// The UTF-16 path of name inside the directory whose UTF-16 path is
// directory, in the form that no path length limits.
std::wstring LongPath(const std::wstring& directory, std::wstring_view name);

// The full path of an open directory.
const std::wstring& PathOf(const os::Directory& directory);

// The layer's text of a path (UTF-8, as Setting gives it) as UTF-16, and
// back.
std::wstring WideOfPathText(std::string_view text);
std::string PathTextOf(std::wstring_view wide);

// Around the call that makes an exclusive file: the layer knows that the
// run's thread is in it, and notes the file that it made from the moment
// the call returns, so that the bound of an ending can cancel a create that
// the system holds and remove what it made (os.h). StartMaking answers
// false once an ending has removed what was noted: the run is ending, and
// nothing is to be made.
bool StartMaking();
void EndMaking(HANDLE file);

// Seconds since 1970 of a FILETIME.
int64_t SecondsOf(const FILETIME& stamp);

} // namespace dos::host::win32
