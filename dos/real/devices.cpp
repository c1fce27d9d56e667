// The drive and device services on DOS (Drives and devices in services.h):
// the current drive, free space, the absolute disk read (INT 25h), the
// critical-error handler, the equipment word and the printer port's test.
#include "dos/real/interrupts.h"
#include "dos/services.h"

extern "C" {
void criticalErrorHandler();
// The DOS error number of the critical error that the handler last
// answered: 13h more than its error code. The handler writes it through CS,
// since DS need not be the program's own when DOS calls it.
__attribute__((used, externally_visible)) volatile uint16_t answeredCriticalError;
}

// The critical-error handler: a call that meets a critical error fails
// instead of prompting the user. Where DOS allows Ignore and not Fail for
// the error, it answers Ignore; where DOS allows neither, Fail, which is
// what DOS 3.0 takes, as it sets none of these bits. Never Retry, which
// would ask again and again for an error that stays, and never Abort, which
// would end the run without its answer.
asm(R"(
    .section .text.criticalErrorHandler, "ax"
    .globl criticalErrorHandler
criticalErrorHandler:
    pushw %di
    andw $0x00FF, %di
    addw $0x13, %di
    movw %di, %cs:answeredCriticalError
    popw %di
    movb $3, %al
    testb $0x08, %ah
    jnz 1f
    testb $0x20, %ah
    jz 1f
    movb $0, %al
1:  iretw
    .text
)");

namespace dos {
using namespace real;

char GetCurrentDrive()
{
    Registers registers;
    registers.ax = 0x1900;
    CallDos(registers);
    return static_cast<char>('A' + static_cast<uint8_t>(registers.ax));
}

DiskSpace GetDiskFreeSpace(char drive)
{
    Registers registers;
    registers.ax = 0x3600;
    registers.dx = drive < 'A' ? 0 : static_cast<uint16_t>((drive & ~0x20) - 'A' + 1);
    answeredCriticalError = Success;
    CallDos(registers);
    return { registers.bx, registers.dx, registers.cx, registers.ax, answeredCriticalError };
}

ErrorCode AbsoluteDiskRead(DiskReadBlock& block, void* buffer)
{
    char letter = block.driveLetter;
    uint8_t drive;
    if (letter < 'A')
        drive = static_cast<uint8_t>(GetCurrentDrive() - 'A');
    else
        drive = static_cast<uint8_t>((letter & ~0x20) - 'A');

    uint16_t ax = drive;
    uint16_t bx = Offset(buffer);
    uint16_t cx = block.sectorCount;
    uint16_t dx = block.firstSector;
    // INT 25h returns with the flags it was called with still on the stack
    // and may change every general register, BP included.
    asm volatile("pushl %%ebp\n\t"
                 "int $0x25\n\t"
                 "pushfw\n\t"
                 "popw %%dx\n\t"
                 "popfw\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "si", "di", "memory", "cc");
    uint16_t flags = dx;
    block.resultWord = static_cast<uint16_t>((flags & 0xFF) << 8 | (ax & 0xFF));
    if (flags & 1)
        return 1;
    block.resultWord = 0;
    return Success;
}

void InstallCriticalErrorHandler()
{
    if (dosMajorVersion < 3)
        return;
    Registers registers;
    registers.ax = 0x2524;
    registers.dx = Offset(reinterpret_cast<const void*>(&criticalErrorHandler));
    CallDos(registers);
}

uint16_t GetEquipmentList()
{
    uint16_t equipment;
    asm volatile("int $0x11" : "=a"(equipment));
    return equipment;
}

namespace {

constexpr uint16_t RemoteHandle = 0x8000;
constexpr char PrinterDeviceName[8] = { 'P', 'R', 'N', ' ', ' ', ' ', ' ', ' ' };

// Whether the ROM BIOS's own printer service (the INT 17h vector points
// into segment F000h) has no first parallel port to print to (the BIOS
// data area's word at 0040:0008 is 0), and the device chain holds one
// character device called PRN: DOS's own, which prints through that
// service. A driver that takes the name for itself goes into the chain
// ahead of DOS's PRN, and the name then leads to that driver. The chain
// starts at the NUL device, 22h bytes into DOS's list of lists from DOS
// 3.1 on; a chain of more than 256 devices is taken for a damaged one.
bool NoPortBehindBiosPrinter()
{
    uint16_t printerDevices;
    asm volatile("pushw %%es\n\t"
                 "xorw %%ax, %%ax\n\t"
                 "movw %%ax, %%es\n\t"
                 "cmpw $0xF000, %%es:0x5E\n\t"
                 "jne 3f\n\t"
                 "movb $0x40, %%al\n\t"
                 "movw %%ax, %%es\n\t"
                 "cmpw $0, %%es:8\n\t"
                 "jne 3f\n\t"
                 "movb $0x52, %%ah\n\t"
                 "int $0x21\n\t"
                 "addw $0x22, %%bx\n\t"
                 "xorw %%dx, %%dx\n\t"
                 "movw $256, %%ax\n"
                 "1:\n\t"
                 "testb $0x80, %%es:5(%%bx)\n\t"
                 "jz 2f\n\t"
                 "leaw 10(%%bx), %%di\n\t"
                 "movw %[name], %%si\n\t"
                 "movw $8, %%cx\n\t"
                 "repe cmpsb\n\t"
                 "jne 2f\n\t"
                 "incw %%dx\n"
                 "2:\n\t"
                 "lesw %%es:(%%bx), %%bx\n\t"
                 "cmpw $0xFFFF, %%bx\n\t"
                 "je 4f\n\t"
                 "decw %%ax\n\t"
                 "jnz 1b\n"
                 "3:\n\t"
                 "xorw %%dx, %%dx\n"
                 "4:\n\t"
                 "popw %%es"
                 : "=d"(printerDevices)
                 : [name] "i"(PrinterDeviceName)
                 : "ax", "bx", "cx", "si", "di", "memory", "cc");
    return printerDevices == 1;
}

} // namespace

bool PrinterPortMissing(Handle handle)
{
    // Whether the handle is remote, a call that DOS 3.1 brought: before it,
    // nothing tells a network printer from the BIOS's.
    Registers registers;
    registers.ax = 0x440A;
    registers.bx = handle;
    CallDos(registers);
    if (registers.carry || (registers.dx & RemoteHandle) != 0)
        return false;
    return NoPortBehindBiosPrinter();
}

} // namespace dos
