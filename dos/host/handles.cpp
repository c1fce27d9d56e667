// The handle table that stands in for the DOS file table, and the handle
// services over it: the device information of a handle, reads, writes,
// seeks and closes. Standard output goes through the output block; the
// printer through its time allowance.
#include "dos/host/handles.h"

#include "dos/host/os.h"
#include "dos/host/output_block.h"
#include "dos/host/printer.h"
#include "dos/services.h"

namespace dos::host {
namespace {

constexpr int FirstFreeHandle = 5;
constexpr int HandleLimit = 20;
constexpr ErrorCode WriteFault = 0x1D;

OpenEntry openFiles[HandleLimit];
bool handleInUse[HandleLimit];

os::File FileOf(Handle handle)
{
    if (handle < FirstFreeHandle)
        return handle <= StandardError ? os::StandardFile(handle) : os::NoFile;
    auto* entry = FindOpenFile(handle);
    return entry ? entry->file : os::NoFile;
}

} // namespace

OpenResult AddOpenFile(const OpenEntry& entry)
{
    for (int handle = FirstFreeHandle; handle < HandleLimit; ++handle) {
        if (!handleInUse[handle]) {
            handleInUse[handle] = true;
            openFiles[handle] = entry;
            return { Success, static_cast<Handle>(handle) };
        }
    }
    return { 0x04, NoHandle };
}

OpenEntry* FindOpenFile(Handle handle)
{
    if (handle < FirstFreeHandle || handle >= HandleLimit || !handleInUse[handle])
        return nullptr;
    return &openFiles[handle];
}

} // namespace dos::host

namespace dos {
using namespace host;

void CloseAllFiles()
{
    for (int handle = 0; handle < HandleLimit; ++handle)
        if (FindOpenFile(static_cast<Handle>(handle)))
            CloseFile(static_cast<Handle>(handle));
}

DeviceInformation GetDeviceInformation(Handle handle)
{
    constexpr uint16_t ConsoleInput = 0x01;
    constexpr uint16_t ConsoleOutput = 0x02;
    constexpr uint16_t DriveC = 2;
    switch (os::KindOf(FileOf(handle))) {
    case os::HandleKind::Console:
        return { Success, device::CharacterDevice | ConsoleInput | ConsoleOutput };
    case os::HandleKind::Device:
        return { Success, device::CharacterDevice };
    case os::HandleKind::DiskFile:
        return { Success, DriveC };
    case os::HandleKind::Invalid:
        break;
    }
    return { ErrorInvalidHandle, 0 };
}

// The host hands every byte to a device as it is written, so raw and
// cooked mode write alike; what is left of the call is DOS's answer to the
// handle it is given.
ErrorCode SetDeviceInformation(Handle handle, uint16_t)
{
    auto information = GetDeviceInformation(handle);
    if (information.error != Success)
        return information.error;
    if ((information.word & device::CharacterDevice) == 0)
        return ErrorInvalidFunction;
    return Success;
}

TransferResult Write(Handle handle, const void* bytes, uint16_t count)
{
    if (handle == StandardOutput && GatherStandardOutput(bytes, count))
        return { Success, count };
    auto* entry = FindOpenFile(handle);
    if (!entry || entry->kind != OpenKind::HostFile)
        FlushStandardOutput(); // what shows beside standard output keeps its order
    if (entry && entry->kind == OpenKind::Printer) {
        auto sent = WriteToPrinter(entry->file, bytes, count);
        return { sent.error, static_cast<uint16_t>(sent.count) };
    }
    if (entry && entry->kind == OpenKind::Device && entry->file == os::NoFile)
        return { WriteFault, 0 }; // a device with nothing behind it takes nothing
    os::File file = FileOf(handle);
    if (file == os::NoFile)
        return { ErrorInvalidHandle, 0 };
    // A DOS write takes every byte or fails: a short write, or one that an
    // ending or a full pipe left at 0 bytes, goes on where it left off.
    size_t done = 0;
    while (done < count) {
        auto written = os::Write(file, static_cast<const char*>(bytes) + done, count - done);
        if (written.error != Success) {
            if (done == 0)
                return { written.error, 0 };
            break;
        }
        done += written.count;
    }
    return { Success, static_cast<uint16_t>(done) };
}

TransferResult Read(Handle handle, void* bytes, uint16_t count)
{
    if (handle < FirstFreeHandle)
        FlushStandardOutput();
    if (auto* entry = FindOpenFile(handle); entry && entry->kind == OpenKind::Device && entry->file == os::NoFile)
        return { Success, 0 }; // and gives nothing
    os::File file = FileOf(handle);
    if (file == os::NoFile)
        return { ErrorInvalidHandle, 0 };
    auto got = os::Read(file, bytes, count);
    return { got.error, static_cast<uint16_t>(got.count) };
}

SeekResult Seek(Handle handle, int32_t offset, SeekOrigin origin)
{
    os::File file = FileOf(handle);
    if (file == os::NoFile)
        return { ErrorInvalidHandle, 0 };
    auto position = os::Seek(file, offset, origin);
    return { position.error, static_cast<uint32_t>(position.offset) };
}

ErrorCode CloseFile(Handle handle)
{
    auto* entry = FindOpenFile(handle);
    if (!entry)
        return ErrorInvalidHandle;
    // A file made by Create New and closed unguarded lets the endings in as
    // a guard would.
    os::AllowEndings();
    ErrorCode outcome = entry->file != os::NoFile ? os::Close(entry->file) : Success;
    handleInUse[handle] = false;
    *entry = OpenEntry {};
    return outcome;
}

} // namespace dos
