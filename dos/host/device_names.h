// The DOS device names on the host: the one table of them, and what each
// name stands for there.
#pragma once

#include <stdint.h>
#include <string_view>

namespace dos::host {

// What a device name leads to on the host. Nothing of the machine's own
// serial ports, parallel ports, console or clock is ever opened by name.
enum class Device : uint8_t {
    Null, // the host's null device
    Console, // the program's own standard input and output
    Printer, // the printer of the printer services
    Unmapped, // no host counterpart: reads give nothing, writes fail
};

struct DeviceName {
    const char* name; // as a search shows it
    Device device;
};

// The device that a final component names, or nullptr. As DOS does, only
// the name part counts, cut to eight characters and upper-cased, whatever
// the extension; a component with wildcards names no device.
const DeviceName* DeviceNamed(std::string_view component);

} // namespace dos::host
