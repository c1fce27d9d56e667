// The DOS device names that a final component may stand for on the host.
#include "dos/host/device_names.h"

#include "dos/host/names.h"
#include "dos/host/os.h"

#include <cstring>

namespace dos::host {
namespace {

// The character devices of a DOS kernel. LPT1 is PRN under another name
// and AUX is COM1; no port has a host counterpart, and neither has the
// clock, so that no host program reads or sets the machine's own.
constexpr DeviceName DeviceNames[] = {
    { "NUL", Device::Null },
    { "CON", Device::Console },
    { "PRN", Device::Printer },
    { "LPT1", Device::Printer },
    { "LPT2", Device::Unmapped },
    { "LPT3", Device::Unmapped },
    { "AUX", Device::Unmapped },
    { "COM1", Device::Unmapped },
    { "COM2", Device::Unmapped },
    { "COM3", Device::Unmapped },
    { "COM4", Device::Unmapped },
    { "CLOCK$", Device::Unmapped },
};

constexpr int BaseLength = 8;

// A device that the system knows and DOS does not (COM9, say): it
// shows under its name as typed, upper-cased, and has no counterpart.
char otherName[BaseLength + 1];
DeviceName otherDevice { otherName, Device::Unmapped };

} // namespace

const DeviceName* DeviceNamed(std::string_view component)
{
    if (component.empty() || HasWildcards(component) || component == "." || component == "..")
        return nullptr;
    // A component that DOS reads as no name ("NUL+") names no device
    // either: Open and the search refuse it alike.
    DosName name;
    if (!ReadDosComponent(component, name))
        return nullptr;
    const DeviceName* found = nullptr;
    for (const DeviceName& device : DeviceNames) {
        DosName deviceName;
        MakeTemplate(device.name, deviceName);
        if (std::memcmp(name, deviceName, BaseLength) == 0) {
            found = &device;
            break;
        }
    }
    // Where the system says which names are devices, its answer counts: a
    // program there meets the devices that every other program meets.
    bool device;
    if (!os::SystemDeviceName(component, device))
        return found;
    if (!device)
        return nullptr;
    if (found)
        return found;
    int length = 0;
    while (length < BaseLength && name[length] != ' ')
        ++length;
    std::memcpy(otherName, name, length);
    otherName[length] = '\0';
    return &otherDevice;
}

} // namespace dos::host
