// The DOS device names that a final component may stand for on the host.
#include "dos/host/files.h"

namespace dos::host {

Device DeviceNamed(std::string_view component)
{
    std::string_view base = component.substr(0, component.find('.'));
    auto named = [base](const char* device) {
        if (base.size() != 3)
            return false;
        for (int index = 0; index < 3; ++index)
            if ((base[index] & ~0x20) != device[index])
                return false;
        return true;
    };
    if (named("PRN"))
        return Device::Printer;
    if (named("NUL"))
        return Device::Null;
    return Device::None;
}

} // namespace dos::host
