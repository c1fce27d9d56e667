// The command tail that a POSIX host rebuilds from a program's arguments,
// apart from the recorded arguments so that a fuzz target can hand it any.
#pragma once

namespace dos::host::posix {

// The tail of the arguments after the program's own, into text: a blank in
// front of each argument, up to the first CR and at most capacity bytes.
// Returns the count.
int TailOfArguments(int count, const char* const* arguments, char* text, int capacity);

} // namespace dos::host::posix
