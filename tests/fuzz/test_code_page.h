// The code page that the fuzz targets of the Windows layer's rules convert
// with, made to hold every kind of trouble that a real OEM code page can
// bring: ASCII and code page 437's upper half, but with bytes that stand for
// no character (0xF0 to 0xF3), two bytes for one character (0xB0 and 0xB1
// both U+2591), a lead byte (0xFE and any byte after it: U+4E00 and up,
// alone at the end: nothing), characters that it lacks, and characters that
// it hands out a look-alike's byte for without calling it a default
// (U+0100 to U+017F become ASCII letters, U+2592 becomes 0xB0).
#pragma once

#include "dos/host/win32/code_page.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class TestCodePage final : public dos::host::win32::CodePage {
public:
    bool Decode(std::string_view bytes, std::u16string& wide) const override
    {
        wide.clear();
        for (size_t at = 0; at < bytes.size(); ++at) {
            uint8_t byte = static_cast<uint8_t>(bytes[at]);
            if (byte < 0x80) {
                wide += static_cast<char16_t>(byte);
            } else if (byte == LeadByte) {
                if (++at == bytes.size())
                    return false;
                wide += static_cast<char16_t>(DoubleBase + static_cast<uint8_t>(bytes[at]));
            } else if (char16_t character = UpperHalf[byte - 0x80]) {
                wide += character;
            } else {
                return false;
            }
        }
        return true;
    }

    bool Encode(std::u16string_view wide, std::string& bytes) const override
    {
        bytes.clear();
        for (char16_t character : wide) {
            if (character < 0x80) {
                bytes += static_cast<char>(character);
            } else if (character >= DoubleBase && character <= DoubleBase + 0xFF) {
                bytes += static_cast<char>(LeadByte);
                bytes += static_cast<char>(character - DoubleBase);
            } else if (character >= 0x100 && character < 0x180) {
                bytes += static_cast<char>('A' + (character - 0x100) % 26);
            } else if (character == 0x2592) {
                bytes += '\xB0';
            } else {
                int byte = 0x80;
                while (byte < 0x100 && UpperHalf[byte - 0x80] != character)
                    ++byte;
                if (byte == 0x100) {
                    bytes.clear();
                    return false;
                }
                bytes += static_cast<char>(byte);
            }
        }
        return true;
    }

private:
    static constexpr int LeadByte = 0xFE;
    static constexpr char16_t DoubleBase = 0x4E00;
    // 0 for a byte that stands for no character.
    static constexpr char16_t UpperHalf[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
        0x2591, 0x2591, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
        0x0000, 0x0000, 0x0000, 0x0000, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x0000, 0x00A0, //
    };
};

// Text with every surrogate that is not half of a pair replaced by U+FFFD,
// as UTF-8 shows it.
inline std::u16string WithoutLoneSurrogates(std::u16string_view wide)
{
    std::u16string text(wide);
    for (size_t at = 0; at < text.size(); ++at) {
        bool high = text[at] >= 0xD800 && text[at] <= 0xDBFF;
        bool low = text[at] >= 0xDC00 && text[at] <= 0xDFFF;
        if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
            ++at;
        else if (high || low)
            text[at] = 0xFFFD;
    }
    return text;
}

// The input's bytes as UTF-16 units, little-endian; an odd last byte is
// left out.
inline std::u16string UnitsOf(const uint8_t* data, size_t size)
{
    std::u16string units;
    for (size_t at = 0; at + 1 < size; at += 2)
        units += static_cast<char16_t>(data[at] | data[at + 1] << 8);
    return units;
}

} // namespace fuzz
