// The DOS device names that a final component may stand for on the host.
#include "dos/host/device_names.h"

#include "dos/host/names.h"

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

} // namespace

const DeviceName* DeviceNamed(std::string_view component)
{
    if (component.empty() || HasWildcards(component) || component == "." || component == "..")
        return nullptr;
    DosName name;
    MakeTemplate(component, name);
    for (const DeviceName& device : DeviceNames) {
        DosName deviceName;
        MakeTemplate(device.name, deviceName);
        if (std::memcmp(name, deviceName, BaseLength) == 0)
            return &device;
    }
    return nullptr;
}

} // namespace dos::host
