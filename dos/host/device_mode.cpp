// Setting a handle's device information on the host. The host hands every
// byte to a device as it is written, so raw and cooked mode write alike;
// what is left of the call is DOS's answer to the handle it is given.
#include "dos/services.h"

namespace dos {

ErrorCode SetDeviceInformation(Handle handle, uint16_t)
{
    auto information = GetDeviceInformation(handle);
    if (information.error != Success)
        return information.error;
    if ((information.word & device::CharacterDevice) == 0)
        return ErrorInvalidFunction;
    return Success;
}

} // namespace dos
