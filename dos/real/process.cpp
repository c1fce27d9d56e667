#include "dos/real/interrupts.h"
#include "dos/services.h"

extern "C" {
// Set by the start-up code: SP as DOS handed it over.
uint16_t initialStackPointer;
extern char __bss_end[];
}

namespace dos::real {
namespace {

constexpr uint16_t TailOffset = 0x80;
constexpr uint16_t MemoryTopOffset = 0x02;
constexpr uint16_t StackReserve = 4096;
constexpr uint16_t SegmentParagraphs = 0x1000;
constexpr uint16_t FirstFileHandle = 5;
constexpr uint16_t HandleLimit = 20;

uint8_t dosMajor;

uint16_t ReadSegmentWord(uint16_t offset)
{
    uint16_t value;
    asm volatile("movw (%%bx), %0" : "=r"(value) : "b"(offset) : "memory");
    return value;
}

uint16_t CodeSegment()
{
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

} // namespace

void CallDos(Registers& registers)
{
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx), "+S"(registers.si),
                 "+D"(registers.di), "=@ccc"(registers.carry)
                 :
                 : "memory", "cc");
}

uint8_t DosMajorVersion() { return dosMajor; }

} // namespace dos::real

namespace dos {
using namespace real;

DosVersion GetDosVersion()
{
    Registers registers;
    registers.ax = 0x3000;
    CallDos(registers);
    // DOS 1 does not know the call and leaves 0 in AL.
    dosMajor = static_cast<uint8_t>(registers.ax);
    return { dosMajor, static_cast<uint8_t>(registers.ax >> 8) };
}

RawTail GetCommandTail()
{
    auto* prefix = reinterpret_cast<const char*>(static_cast<uintptr_t>(TailOffset));
    uint8_t count;
    asm volatile("movb (%%bx), %0" : "=q"(count) : "b"(TailOffset) : "memory");
    return { count, prefix + 1 };
}

bool ProgramFitsItsMemory()
{
    // DOS gives a .COM all the memory it has, but when less than a whole
    // segment is free the stack sits just above the image.
    uint16_t paragraphs = static_cast<uint16_t>(ReadSegmentWord(MemoryTopOffset) - CodeSegment());
    if (paragraphs < SegmentParagraphs)
        return false;
    uint16_t imageEnd = Offset(__bss_end);
    return imageEnd < initialStackPointer && initialStackPointer - imageEnd >= StackReserve;
}

WorkArea GetWorkArea()
{
    uint16_t start = static_cast<uint16_t>((Offset(__bss_end) + 15) & ~15);
    uint16_t end = static_cast<uint16_t>(initialStackPointer - StackReserve);
    if (end <= start)
        return { nullptr, 0 };
    return { reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(start)), static_cast<uint32_t>(end - start) };
}

void TerminateWithReturnCode(uint8_t code)
{
    if (dosMajor < 2) {
        // DOS 1 ends a .COM through INT 20h and knows no exit status.
        asm volatile("int $0x20");
    }
    Registers registers;
    registers.ax = static_cast<uint16_t>(0x4C00 | code);
    CallDos(registers);
    __builtin_unreachable();
}

void CloseAllFiles()
{
    // Closing a handle that is not open merely fails, so every handle past
    // the five standard ones is closed without keeping a list of them.
    for (uint16_t handle = FirstFileHandle; handle < HandleLimit; ++handle) {
        Registers registers;
        registers.ax = 0x3E00;
        registers.bx = handle;
        CallDos(registers);
    }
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
