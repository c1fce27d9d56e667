// The print file: a text file of lines written to the printer device PRN.
// Each line goes out without its trailing blanks and ends with a CR; the
// line feed that separates it from the line before comes in front of it,
// so the first line has none. Every operation answers a two-character
// status, "00" for success.
//
// What the device did not take stays in the file's buffer and is sent again
// with the next write; the close sends it once more together with the
// end-of-file byte.
#pragma once

#include "dos/services.h"

namespace inkready {

struct FileStatus {
    char code[2];

    bool Succeeded() const { return code[0] == '0' && code[1] == '0'; }
};

constexpr FileStatus StatusSuccess { { '0', '0' } };
constexpr FileStatus StatusDeviceError { { '3', '0' } };
constexpr FileStatus StatusNoRoom { { '3', '4' } };
constexpr FileStatus StatusNotOpen { { '4', '2' } };

class PrintFile {
public:
    // Obtains a handle for PRN: Create New first, then Create, since DOS
    // may refuse the first for a device name that always exists. A printer
    // that cannot exist, PRN with no parallel port behind it, is a device
    // error too, since DOS would report every write to it as done.
    FileStatus OpenForOutput()
    {
        auto result = dos::CreateNewFile(PrinterName);
        if (result.error != dos::Success)
            result = dos::CreateFile(PrinterName);
        if (result.error != dos::Success)
            return StatusDeviceError;
        handle = result.handle;
        firstLine = true;
        pending = 0;
        return PrepareDevice();
    }

    // Sends the width characters of record as one line, in one DOS write
    // together with whatever an earlier failed write left behind. A short
    // write counts as failed, and then everything stays buffered.
    FileStatus WriteLine(const char* record, uint16_t width)
    {
        if (handle == dos::NoHandle)
            return StatusNotOpen;
        uint16_t length = width;
        while (length > 0 && record[length - 1] == ' ')
            --length;
        uint16_t needed = static_cast<uint16_t>(length + (firstLine ? 1 : 2));
        if (needed > sizeof buffer - 1 - pending)
            return StatusNoRoom;
        if (!firstLine)
            buffer[pending++] = LineFeed;
        for (uint16_t index = 0; index < length; ++index)
            buffer[pending++] = record[index];
        buffer[pending++] = CarriageReturn;
        firstLine = false;
        return Flush(pending);
    }

    // Sends the buffered bytes and the end-of-file byte in one write, whose
    // outcome is not reported, then gives back the handle.
    FileStatus Close()
    {
        if (handle == dos::NoHandle)
            return StatusNotOpen;
        buffer[pending] = EndOfFile;
        Flush(static_cast<uint16_t>(pending + 1));
        dos::ErrorCode error = dos::CloseFile(handle);
        handle = dos::NoHandle;
        pending = 0;
        return error == dos::Success ? StatusSuccess : StatusDeviceError;
    }

private:
    static constexpr char PrinterName[] = "PRN";
    static constexpr char LineFeed = 0x0A;
    static constexpr char CarriageReturn = 0x0D;
    static constexpr char EndOfFile = 0x1A;

    // In its default (cooked) mode a DOS device takes the bytes of a write
    // only up to the first end-of-file byte, and that byte never reaches it.
    // In raw mode the printer receives every byte as written. A printer
    // that cannot exist is given back at once, so that nothing is sent.
    FileStatus PrepareDevice()
    {
        auto information = dos::GetDeviceInformation(handle);
        if (information.error == dos::Success && (information.word & dos::device::CharacterDevice) != 0) {
            if (dos::PrinterPortMissing(handle)) {
                dos::CloseFile(handle);
                handle = dos::NoHandle;
                return StatusDeviceError;
            }
            dos::SetDeviceInformation(handle, information.word | dos::device::RawMode);
        }
        return StatusSuccess;
    }

    FileStatus Flush(uint16_t count)
    {
        auto result = dos::Write(handle, buffer, count);
        if (result.error != dos::Success || result.count != count)
            return StatusDeviceError;
        pending = 0;
        return StatusSuccess;
    }

    dos::Handle handle = dos::NoHandle;
    bool firstLine = true;
    uint16_t pending = 0; // bytes at the start of buffer not yet taken
    char buffer[256] = {}; // the last byte is kept for the end-of-file byte
};

} // namespace inkready
