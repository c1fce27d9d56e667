// Names reach the services as DOS hands them on: a field that ends at its
// first blank or zero byte. Both backends cut a name the same way, here.
#pragma once

#include "dos/services.h"

namespace dos {

// Copies the name in front of the first blank or zero byte of field into
// name, zero-terminated. Returns false when it is longer than MaxNameLength.
bool CopyNameField(const char* field, char (&name)[MaxNameLength + 1]);

} // namespace dos
