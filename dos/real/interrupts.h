// Register-level access to the DOS and BIOS interrupts. The program is a
// .COM: code, data and stack share one segment, so a near pointer is the
// offset that DOS expects in DX, SI or DI.
#pragma once

#include <stdint.h>

extern "C" {
// Set when the run must end as soon as the DOS call under way returns (an
// Abort at a critical-error prompt while a work file is guarded); CallDos
// then calls it.
extern void (*endingAfterCall)();
// The DOS major version, recorded by the start-up code.
extern uint8_t dosMajorVersion;
}

namespace dos::real {

struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t si = 0;
    uint16_t di = 0;
    bool carry = false;
};

// Issues INT 21h with the registers given and leaves the results in them.
// A run that must end after the call ends there.
void CallDos(Registers& registers);

inline uint16_t Offset(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

} // namespace dos::real
