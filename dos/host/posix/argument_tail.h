// The command tail that a POSIX host rebuilds from a program's arguments,
// apart from the recorded arguments so that a fuzz target can hand it any.
#pragma once

namespace dos::host::posix {

// What a blank inside an argument is in the tail: a blank of the text, as
// SPANIT and GAPTALLY count it, or a blank of a name (NameBlank), for the
// tools that take one name from each argument.
enum class ArgumentBlanks { Text, OfNames };

// The tail of the arguments after the program's own, into text: a blank in
// front of each argument, up to the first CR and at most capacity bytes.
// Returns the count.
int TailOfArguments(int count, const char* const* arguments, char* text, int capacity, ArgumentBlanks blanks);

} // namespace dos::host::posix
