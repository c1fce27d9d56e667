// DOS stamps of host times.
#pragma once

#include <stdint.h>

namespace dos::host {

// A host time (seconds since 1970 UTC) as a DOS date and time in local
// time, clamped to the years DOS can hold.
void StampFromTime(int64_t seconds, uint16_t& date, uint16_t& time);

} // namespace dos::host
