// The compiler may emit calls to these even in freestanding code; nothing
// else provides them on DOS.
#include <stddef.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    auto* from = static_cast<const unsigned char*>(source);
    // The test sees count before the decrement, so zero copies nothing.
    while (count-- > 0)
        *to++ = *from++;
    return destination;
}

void* memmove(void* destination, const void* source, size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    auto* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        while (count-- > 0)
            *to++ = *from++;
    } else {
        // From the last byte down, since moving AB one byte up in rising order would overwrite B
        // before it is read. The body sees count already lowered, so the indexes end at 0.
        while (count-- > 0)
            to[count] = from[count];
    }
    return destination;
}

void* memset(void* destination, int value, size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    // Only the low byte of value is stored: 1FFh fills with FFh.
    while (count-- > 0)
        *to++ = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* left, const void* right, size_t count)
{
    auto* a = static_cast<const unsigned char*>(left);
    auto* b = static_cast<const unsigned char*>(right);
    // The first difference decides, by unsigned value: 80h ranks above 7Fh.
    for (; count > 0; --count, ++a, ++b)
        if (*a != *b)
            return *a < *b ? -1 : 1;
    return 0;
}
}
