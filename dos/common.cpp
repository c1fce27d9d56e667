// What both backends share: a DOS date and time unpacked into their
// fields, and a name cut from its field as DOS receives it.
#include "dos/name_field.h"
#include "dos/services.h"

namespace dos {

FileStamp UnpackStamp(uint16_t date, uint16_t time)
{
    FileStamp stamp;
    stamp.year = static_cast<uint16_t>(1980 + (date >> 9));
    stamp.month = static_cast<uint16_t>((date >> 5) & 0x0F);
    stamp.day = static_cast<uint16_t>(date & 0x1F);
    stamp.hour = static_cast<uint16_t>(time >> 11);
    stamp.minute = static_cast<uint16_t>((time >> 5) & 0x3F);
    // Five bits hold the seconds in steps of two, so 29 means 58.
    stamp.second = static_cast<uint16_t>(2 * (time & 0x1F));
    return stamp;
}

bool CopyNameField(const char* field, char (&name)[MaxNameLength + 1])
{
    int length = 0;
    while (field[length] != ' ' && field[length] != '\0') {
        // Exactly MaxNameLength characters still pass; name is terminated only on success.
        if (length == MaxNameLength)
            return false;
        name[length] = field[length];
        ++length;
    }
    name[length] = '\0';
    return true;
}

} // namespace dos
