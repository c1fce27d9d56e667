// The process and handle services on DOS (Process, Console and handles in
// services.h): the version, the command tail and work area of the program
// segment, the end of the run, and reads, writes, seeks and device
// information on handles by INT 21h.
#include "dos/real/interrupts.h"
#include "dos/services.h"

extern "C" {
// Set by the start-up code: SP as the run starts, and the DOS major version.
uint16_t initialStackPointer;
uint8_t dosMajorVersion;
__attribute__((used, externally_visible)) void (*endingAfterCall)();
extern char __bss_end[];
// The bytes kept for the stack, a value that the linker script sets.
extern char __stack_reserve[];
}

namespace dos::real {
namespace {

constexpr uint16_t TailOffset = 0x80;
constexpr uint16_t FirstFileHandle = 5;
constexpr uint16_t HandleLimit = 20;

} // namespace

void CallDos(Registers& registers)
{
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx), "+S"(registers.si),
                 "+D"(registers.di), "=@ccc"(registers.carry)
                 :
                 : "memory", "cc");
    if (endingAfterCall)
        endingAfterCall();
}

} // namespace dos::real

namespace dos {
using namespace real;

DosVersion GetDosVersion()
{
    Registers registers;
    registers.ax = 0x3000;
    CallDos(registers);
    return { static_cast<uint8_t>(registers.ax), static_cast<uint8_t>(registers.ax >> 8) };
}

RawTail GetCommandTail()
{
    auto* prefix = reinterpret_cast<const char*>(static_cast<uintptr_t>(TailOffset));
    uint8_t count;
    asm volatile("movb (%%bx), %0" : "=q"(count) : "b"(TailOffset) : "memory");
    return { count, prefix + 1 };
}

// On DOS a name holds no blank, and a quote is a byte like any other.
RawTail GetNameTail() { return GetCommandTail(); }

WorkArea GetWorkArea()
{
    uint16_t start = static_cast<uint16_t>((Offset(__bss_end) + 15) & ~15);
    // The start-up made sure that the stack has its room above .bss.
    uint16_t end = static_cast<uint16_t>(initialStackPointer - Offset(__stack_reserve));
    if (end <= start)
        return { nullptr, 0 };
    // The size is said to be a 16-bit number, as it is: the compiler then
    // knows that the sort never takes the way of large areas here, and
    // leaves that code out.
    return { reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(start)), static_cast<uint16_t>(end - start) };
}

void TerminateWithReturnCode(uint8_t code)
{
    Registers registers;
    registers.ax = static_cast<uint16_t>(0x4C00 | code);
    CallDos(registers);
    __builtin_unreachable();
}

void CloseAllFiles()
{
    // Closing a handle that is not open merely fails, so every handle past
    // the five standard ones is closed without keeping a list of them.
    uint16_t handle = FirstFileHandle;
    asm volatile("1:\n\t"
                 "movb $0x3E, %%ah\n\t"
                 "int $0x21\n\t"
                 "incw %%bx\n\t"
                 "cmpw %1, %%bx\n\t"
                 "jb 1b"
                 : "+b"(handle)
                 : "i"(HandleLimit)
                 : "ax", "memory", "cc");
}

void CheckStandardInputStatus()
{
    Registers registers;
    registers.ax = 0x0B00;
    CallDos(registers);
}

DeviceInformation GetDeviceInformation(Handle handle)
{
    Registers registers;
    registers.ax = 0x4400;
    registers.bx = handle;
    CallDos(registers);
    if (registers.carry)
        return { registers.ax, 0 };
    return { Success, registers.dx };
}

ErrorCode SetDeviceInformation(Handle handle, uint16_t word)
{
    Registers registers;
    registers.ax = 0x4401;
    registers.bx = handle;
    registers.dx = static_cast<uint8_t>(word);
    CallDos(registers);
    return registers.carry ? registers.ax : Success;
}

TransferResult Write(Handle handle, const void* bytes, uint16_t count)
{
    Registers registers;
    registers.ax = 0x4000;
    registers.bx = handle;
    registers.cx = count;
    registers.dx = Offset(bytes);
    CallDos(registers);
    if (registers.carry)
        return { registers.ax, 0 };
    return { Success, registers.ax };
}

TransferResult Read(Handle handle, void* bytes, uint16_t count)
{
    Registers registers;
    registers.ax = 0x3F00;
    registers.bx = handle;
    registers.cx = count;
    registers.dx = Offset(bytes);
    CallDos(registers);
    if (registers.carry)
        return { registers.ax, 0 };
    return { Success, registers.ax };
}

SeekResult Seek(Handle handle, int32_t offset, SeekOrigin origin)
{
    Registers registers;
    registers.ax = static_cast<uint16_t>(0x4200 | static_cast<uint8_t>(origin));
    registers.bx = handle;
    registers.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    registers.dx = static_cast<uint16_t>(offset);
    CallDos(registers);
    if (registers.carry)
        return { registers.ax, 0 };
    return { Success, static_cast<uint32_t>(registers.dx) << 16 | registers.ax };
}

} // namespace dos
