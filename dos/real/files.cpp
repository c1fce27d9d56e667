// The file services on DOS (Files and directories in services.h): Find
// First and Find Next into the program's own disk transfer area, and
// opening, creating, deleting, stamping and closing files by INT 21h.
#include "dos/name_field.h"
#include "dos/real/interrupts.h"
#include "dos/services.h"

namespace dos {
using namespace real;

namespace {

// The record that the disk transfer address points at since the last Find
// First. Only Set Disk Transfer Address (and EXEC, for the program that it
// starts) moves the address, and no service here calls either besides the
// searches, so a Find Next in that same record needs no call to set it
// again: the listing of a directory costs one DOS call per name.
const SearchRecord* transferRecord = nullptr;

void SetDiskTransferAddress(SearchRecord& record)
{
    Registers registers;
    registers.ax = 0x1A00;
    registers.dx = Offset(&record);
    CallDos(registers);
    transferRecord = &record;
}

ErrorCode FinishSearch(const Registers& registers, SearchRecord& record)
{
    if (registers.carry)
        return registers.ax;
    record.stamp = UnpackStamp(record.date, record.time);
    record.attributeWord = record.foundAttribute;
    return Success;
}

// Calls DOS with the name of field in DS:DX. A name longer than DOS takes
// fails as DOS fails a path that does not exist.
void CallWithName(Registers& registers, const char* field)
{
    char name[MaxNameLength + 1];
    if (!CopyNameField(field, name)) {
        registers.ax = ErrorPathNotFound;
        registers.carry = true;
        return;
    }
    registers.dx = Offset(name);
    CallDos(registers);
}

// Calls a handle-returning service with the name in DS:DX.
OpenResult OpenWith(uint16_t ax, uint16_t cx, const char* field)
{
    Registers registers;
    registers.ax = ax;
    registers.cx = cx;
    CallWithName(registers, field);
    if (registers.carry)
        return { registers.ax, NoHandle };
    return { Success, registers.ax };
}

} // namespace

ErrorCode FindFirst(const char* field, SearchRecord& record, SearchFill)
{
    // Every search sets the address once, whatever may have moved it since
    // the last one.
    SetDiskTransferAddress(record);
    Registers registers;
    registers.ax = 0x4E00;
    registers.cx = record.attributeWord;
    CallWithName(registers, field);
    return FinishSearch(registers, record);
}

ErrorCode FindNext(SearchRecord& record, SearchFill)
{
    // A search that goes on in another record, such as a copy of the one
    // that Find First filled, points the address at it first.
    if (&record != transferRecord)
        SetDiskTransferAddress(record);
    Registers registers;
    registers.ax = 0x4F00;
    CallDos(registers);
    return FinishSearch(registers, record);
}

ErrorCode DeleteFile(const char* field)
{
    Registers registers;
    registers.ax = 0x4100;
    CallWithName(registers, field);
    return registers.carry ? registers.ax : Success;
}

OpenResult OpenFile(const char* field, uint8_t accessMode)
{
    return OpenWith(static_cast<uint16_t>(0x3D00 | accessMode), 0, field);
}

OpenResult CreateFile(const char* field) { return OpenWith(0x3C00, 0, field); }

OpenResult CreateNewFile(const char* field) { return OpenWith(0x5B00, 0, field); }

ErrorCode GetFileDateTime(Handle handle, FileStamp& stamp)
{
    Registers registers;
    registers.ax = 0x5700;
    registers.bx = handle;
    CallDos(registers);
    if (registers.carry)
        return registers.ax;
    stamp = UnpackStamp(registers.dx, registers.cx);
    return Success;
}

ErrorCode CloseFile(Handle handle)
{
    Registers registers;
    registers.ax = 0x3E00;
    registers.bx = handle;
    CallDos(registers);
    return registers.carry ? registers.ax : Success;
}

} // namespace dos
