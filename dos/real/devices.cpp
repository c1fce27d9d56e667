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

constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t FirstPrinterPortOffset = 0x0008;
constexpr uint16_t PrinterVectorSegmentOffset = 0x17 * 4 + 2;
constexpr uint16_t BiosRomSegment = 0xF000;
constexpr uint16_t RemoteHandle = 0x8000;
constexpr uint16_t CharacterDeviceAttribute = 0x8000;
// Where DOS 3.1 and later keep the NUL device's header in the list of
// lists, and where a device header keeps its attribute and its name.
constexpr uint16_t NulDeviceOffset = 0x22;
constexpr uint16_t AttributeOffset = 4;
constexpr uint16_t NameOffset = 10;
// A chain longer than this is taken for a damaged one.
constexpr int DeviceLimit = 256;

uint16_t PeekWord(uint16_t segment, uint16_t offset)
{
    uint16_t word;
    asm volatile("pushw %%es\n\t"
                 "movw %1, %%es\n\t"
                 "movw %%es:(%%bx), %0\n\t"
                 "popw %%es"
                 : "=r"(word)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return word;
}

// How many character devices of the driver chain are called PRN. DOS's
// own PRN is always there; a driver that takes the name for itself goes in
// ahead of it, and the name then leads to that driver.
int CountPrinterDevices()
{
    uint16_t segment;
    uint16_t offset;
    asm volatile("pushw %%es\n\t"
                 "movb $0x52, %%ah\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %%ax\n\t"
                 "popw %%es"
                 : "=a"(segment), "=b"(offset)
                 :
                 : "memory");
    offset = static_cast<uint16_t>(offset + NulDeviceOffset);
    static constexpr char PrinterName[8] = { 'P', 'R', 'N', ' ', ' ', ' ', ' ', ' ' };
    int count = 0;
    for (int index = 0; index < DeviceLimit && offset != 0xFFFF; ++index) {
        if ((PeekWord(segment, static_cast<uint16_t>(offset + AttributeOffset)) & CharacterDeviceAttribute) != 0) {
            bool same = true;
            for (uint16_t at = 0; at < sizeof PrinterName; at = static_cast<uint16_t>(at + 2)) {
                uint16_t pair = PeekWord(segment, static_cast<uint16_t>(offset + NameOffset + at));
                if (pair != static_cast<uint16_t>(PrinterName[at] | PrinterName[at + 1] << 8))
                    same = false;
            }
            if (same)
                ++count;
        }
        uint16_t next = PeekWord(segment, offset);
        segment = PeekWord(segment, static_cast<uint16_t>(offset + 2));
        offset = next;
    }
    return offset == 0xFFFF ? count : 0;
}

} // namespace

bool PrinterPortMissing(Handle handle)
{
    DeviceInformation information = GetDeviceInformation(handle);
    if (information.error != Success || (information.word & device::CharacterDevice) == 0)
        return false;
    // Whether the handle is remote, a call that DOS 3.1 brought: before it,
    // nothing tells a network printer from the BIOS's.
    Registers registers;
    registers.ax = 0x440A;
    registers.bx = handle;
    CallDos(registers);
    if (registers.carry || (registers.dx & RemoteHandle) != 0)
        return false;
    if (PeekWord(BiosDataSegment, FirstPrinterPortOffset) != 0)
        return false;
    // Anything that takes over the printer service, such as MODE sending
    // the printer's output to a serial port, may print without a port.
    if (PeekWord(0, PrinterVectorSegmentOffset) != BiosRomSegment)
        return false;
    return CountPrinterDevices() == 1;
}

} // namespace dos
