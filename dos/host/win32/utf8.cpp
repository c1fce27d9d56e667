// The UTF-8 codec of the Windows layer, without Win32, so that the odd names
// round-trip by the same rule wherever it runs.
#include "dos/host/win32/utf8.h"

#include <stdint.h>

namespace dos::host::win32 {
namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void Append(std::string& bytes, char32_t point)
{
    if (point < 0x80) {
        bytes += static_cast<char>(point);
    } else if (point < 0x800) {
        bytes += static_cast<char>(0xC0 | point >> 6);
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        bytes += static_cast<char>(0xE0 | point >> 12);
        bytes += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | point >> 18);
        bytes += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// The code point whose UTF-8 starts at bytes[at], and how many bytes it
// takes; false where no UTF-8 sequence starts there.
bool NextPoint(std::string_view bytes, size_t at, char32_t& point, size_t& length)
{
    uint8_t lead = static_cast<uint8_t>(bytes[at]);
    // The smallest code point that needs as many bytes: a point below it is
    // a longer form than the shortest, which would give the same name a
    // second spelling.
    char32_t least;
    if (lead < 0x80)
        length = 1, point = lead, least = 0;
    else if (lead >= 0xC2 && lead < 0xE0)
        length = 2, point = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead < 0xF0)
        length = 3, point = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead < 0xF5)
        length = 4, point = lead & 0x07, least = 0x10000;
    else
        return false;
    if (bytes.size() - at < length)
        return false;
    for (size_t index = 1; index < length; ++index) {
        uint8_t next = static_cast<uint8_t>(bytes[at + index]);
        if ((next & 0xC0) != 0x80)
            return false;
        point = point << 6 | (next & 0x3F);
    }
    return point >= least && point <= 0x10FFFF && !IsHighSurrogate(point) && !IsLowSurrogate(point);
}

} // namespace

std::string Utf8Of(std::u16string_view wide)
{
    std::string bytes;
    for (size_t at = 0; at < wide.size(); ++at) {
        char32_t point = wide[at];
        if (IsHighSurrogate(point) && at + 1 < wide.size() && IsLowSurrogate(wide[at + 1]))
            point = 0x10000 + ((point - 0xD800) << 10 | (wide[++at] - 0xDC00));
        else if (IsHighSurrogate(point) || IsLowSurrogate(point))
            point = Replacement;
        Append(bytes, point);
    }
    return bytes;
}

bool Utf16Of(std::string_view bytes, std::u16string& wide)
{
    wide.clear();
    for (size_t at = 0; at < bytes.size();) {
        char32_t point;
        size_t length;
        if (!NextPoint(bytes, at, point, length)) {
            wide.clear();
            return false;
        }
        if (point < 0x10000) {
            wide += static_cast<char16_t>(point);
        } else {
            wide += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
        at += length;
    }
    return true;
}

} // namespace dos::host::win32
