// DRVPEEK: the state of diskette drive A or B as the exit status: whether the
// machine has the drive, whether a diskette can be read, whether it has the
// 360 KB format and whether its root directory holds anything.
#include "dos/services.h"
#include "frame/frame.h"

using namespace frame;

namespace {

constexpr int SearchPathWidth = 79;
constexpr uint16_t DriveCountBits = 0x00C0;
constexpr uint16_t TwoDrives = 0x40;
constexpr uint8_t NotReadyError = 0x02;
constexpr uint8_t FirstCriticalErrorHandlerVersion = 3;
constexpr uint16_t AllButLabels = 0x37;

// The root of the probed drive; the letter is put in front before use. The
// zero byte behind the blank-filled field ends the name for DOS.
constinit char SearchPath[] = "A:\\*.*                                                                         ";
static_assert(sizeof SearchPath == SearchPathWidth + 1);

// Receives the sector read; its content is never looked at. It is static,
// since the stack of a .COM has no room for it.
constinit uint8_t SectorBuffer[12288] = {};

bool Is360KFormat(const dos::DiskSpace& space)
{
    return space.totalClusters == 354 && space.bytesPerSector == 512 && space.sectorsPerCluster == 2;
}

} // namespace

ReturnCode ToolProcedure()
{
    CommandTail tail;
    ReadCommandTail(tail);

    char driveLetter = 'A';
    for (int position = 1; position <= 4; ++position)
        if (tail.At(position) == 'B' || tail.At(position) == 'b')
            driveLetter = 'B';
    SearchPath[0] = driveLetter;

    dos::InstallCriticalErrorHandler();

    // Bits 7 and 6 hold the number of diskette drives less one; bit 0, which
    // says whether there are any, is not looked at.
    uint16_t equipmentBits = dos::GetEquipmentList() & DriveCountBits;
    if (equipmentBits > TwoDrives)
        return 6;
    if (driveLetter == 'B' && equipmentBits == 0)
        return 6;

    // Logical sector 1 is the first one behind the boot sector. A DOS may
    // refuse to read a drive that it has not looked at since it started, as
    // it has not yet built the drive's parameters; a call that looks at the
    // drive builds them, and the second read then tells a good diskette from
    // a missing one. The handler keeps that call from prompting, so it is
    // made only where one is in force. A drive that is not ready is not
    // asked twice, since its answer would only come after another wait.
    // The error byte alone tells "not ready"; the flags byte beside it in
    // the result word differs from one DOS to the next.
    dos::DiskReadBlock readBlock { 1, 1, driveLetter, 0 };
    dos::ErrorCode readOutcome = dos::AbsoluteDiskRead(readBlock, SectorBuffer);
    bool notReady = static_cast<uint8_t>(readBlock.resultWord) == NotReadyError;
    if (readOutcome != dos::Success && !notReady && dos::GetDosVersion().major >= FirstCriticalErrorHandlerVersion) {
        // Such a DOS goes on refusing the read of a drive with no diskette,
        // whose parameters it could not build; the call that tried tells
        // why, through the handler: an empty drive is not ready.
        notReady = dos::GetDiskFreeSpace(driveLetter).criticalError == dos::ErrorDriveNotReady;
        readOutcome = dos::AbsoluteDiskRead(readBlock, SectorBuffer);
        notReady = notReady || static_cast<uint8_t>(readBlock.resultWord) == NotReadyError;
    }
    if (readOutcome != dos::Success)
        return notReady ? 5 : 4;

    dos::SearchRecord searchRecord {};
    searchRecord.attributeWord = AllButLabels;
    bool entryFound = dos::FindFirst(SearchPath, searchRecord, dos::SearchFill::NamesOnly) == dos::Success;

    ReturnCode probeStatus = Is360KFormat(dos::GetDiskFreeSpace(SearchPath[0])) ? 0 : 2;
    if (entryFound)
        ++probeStatus;
    return probeStatus;
}
