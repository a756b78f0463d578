#include "image/HexField.h"
#include "image/IntelHex.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tavlik {

namespace {

// The line buffer as the reader sees it. It lives for one ReadHex call and is not
// cleared between lines: a field read past the end of a short line sees what a longer
// earlier line left there, up to the NUL that the last byte always keeps.
class HexLine {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kMaxPiece = kBufferSize - 2; // characters per read

    // Reads up to kMaxPiece characters, up to and including a line feed, turning a
    // CR LF pair into one line feed as a text-mode stream does. False when nothing
    // could be read, or on a read error. The stream's lock is taken once for the
    // piece, so that the characters come from its block buffer without a lock each.
    bool ReadPiece(std::FILE* stream)
    {
        flockfile(stream);
        const int stored = TakePiece(stream);
        funlockfile(stream);
        if (stored == 0 || std::ferror(stream))
            return false;
        text_[stored] = '\0';
        // A NUL read from the file ends the line, as for any C string.
        length_ = static_cast<int>(std::strlen(text_));
        return true;
    }

    int Length() const { return length_; }
    char At(int position) const { return text_[position]; }

    // Converts the field at position, which is always inside the buffer.
    bool Scan(int position, int width, unsigned& value) const
    {
        return ScanHexField(text_ + position, text_ + kBufferSize, width, value);
    }

private:
    // The characters of one piece into text_; returns how many. The stream is locked.
    int TakePiece(std::FILE* stream)
    {
        int stored = 0;
        while (stored < kMaxPiece) {
            int c = getc_unlocked(stream);
            if (c == EOF)
                break;
            if (c == '\r') {
                int next = getc_unlocked(stream);
                if (next == '\n')
                    c = '\n';
                else if (next != EOF)
                    std::ungetc(next, stream);
            }
            text_[stored++] = static_cast<char>(c);
            if (c == '\n')
                break;
        }
        return stored;
    }

    char text_[kBufferSize] = {};
    int length_ = 0;
};

int Fail(WindowServices& ui, const char* boxText, const std::string& logText)
{
    ui.MessageBox(boxText, MB_OK);
    ui.AppendLog(logText);
    return 0;
}

int Fail(WindowServices& ui, const char* text)
{
    return Fail(ui, text, std::string(text) + "\r\n");
}

} // namespace

int ReadHex(std::FILE* stream, std::uint8_t* image, int size, int& byteCount, int& maxAddress,
            WindowServices& ui, const HexPageMarks& marks)
{
    if (size > 0)
        std::memset(image, 0xFF, static_cast<std::size_t>(size));
    if (marks.Pages != nullptr && size > 0)
        std::fill_n(marks.Pages, (size + marks.PageSize - 1) / marks.PageSize, false);
    // Wider than a segment's 16 bits: an extended segment address puts the base up to
    // 0xFFFF0, and the size check refuses what lies beyond the image.
    long base = 0;
    int numBytes = 0;
    int highest = 0;
    HexLine line;

    for (;;) {
        if (!line.ReadPiece(stream))
            return Fail(ui, "ReadHex:Error record string read");
        const int end = line.Length();
        if (line.At(0) != ':')
            return Fail(ui, "ReadHex:Error record begin");
        int p = 1;
        if (p >= end)
            return Fail(ui, "ReadHex:Error record decode");

        unsigned count = 0;
        if (!line.Scan(p, 2, count))
            return Fail(ui, "ReadHex:Error scanf num bytes");
        std::uint8_t checksum = static_cast<std::uint8_t>(count);
        p += 2;
        if (2 * static_cast<int>(count) > end - 6)
            return Fail(ui, "ReadHex:Error record length");

        unsigned address = 0;
        if (!line.Scan(p, 4, address))
            return Fail(ui, "ReadHex:Error scanf start address");
        checksum = static_cast<std::uint8_t>(checksum + (address & 0xFF) + (address >> 8));
        p += 4;

        unsigned type = 0;
        if (!line.Scan(p, 2, type))
            return Fail(ui, "ReadHex:Error scanf rec_type");
        p += 2;
        checksum = static_cast<std::uint8_t>(checksum + type);

        unsigned byte = 0;
        switch (type) {
        case 0x00:
            for (unsigned i = 0; i < count; ++i) {
                if (!line.Scan(p, 2, byte))
                    return Fail(ui, "ReadHex:Error scanf data");
                const long position = static_cast<long>(address) + base + static_cast<long>(i);
                if (position >= size)
                    return Fail(ui, "ReadHex:Error max num data");
                image[position] = static_cast<std::uint8_t>(byte);
                if (marks.Pages != nullptr)
                    marks.Pages[position / marks.PageSize] = true;
                if (position > highest)
                    highest = static_cast<int>(position);
                ++numBytes;
                checksum = static_cast<std::uint8_t>(checksum + byte);
                p += 2;
                if (p >= end)
                    return Fail(ui, "ReadHex:Error record decode");
            }
            if (!line.Scan(p, 2, byte))
                return Fail(ui, "ReadHex:Error scanf data");
            checksum = static_cast<std::uint8_t>(checksum + byte);
            if (checksum != 0)
                return Fail(ui, "ReadHex:Error record CRS");
            break;

        case 0x01:
            if (!line.Scan(p, 2, byte))
                return Fail(ui, "ReadHex:Error scanf EOF data");
            if (count == 0 && address == 0 && byte == 0xFF) {
                byteCount = numBytes;
                maxAddress = highest;
                char report[64];
                std::snprintf(report, sizeof report, "Max Real Data Address = %d (%x h)", highest,
                              static_cast<unsigned>(highest));
                ui.MessageBox(report, MB_ICONINFORMATION);
                ui.AppendLog(std::string(report) + "\r\n");
                return 1;
            }
            break; // any other end record is skipped

        case 0x02: {
            // Both data bytes form the segment, high byte first; base = segment × 16.
            // Only the high byte must convert: the count, the low byte and the
            // checksum are not examined, so a low byte that does not convert counts as 0.
            unsigned high = 0;
            unsigned low = 0;
            if (!line.Scan(p, 2, high))
                return Fail(ui, "ReadHex:Error scanf offset");
            line.Scan(p + 2, 2, low);
            base = static_cast<long>((high << 8) | low) * 16;
            break;
        }

        case 0x03:
            // The start address is checked but not kept.
            for (unsigned i = 0; i < count; ++i) {
                if (!line.Scan(p, 2, byte))
                    return Fail(ui, "ReadHex:Error scanf start adr");
                checksum = static_cast<std::uint8_t>(checksum + byte);
                p += 2;
                if (p >= end)
                    return Fail(ui, "ReadHex:Error start adr decode");
            }
            if (!line.Scan(p, 2, byte))
                return Fail(ui, "ReadHex:Error scanf start adr data",
                            "ReadHex:Error scanf start adrdata\r\n");
            checksum = static_cast<std::uint8_t>(checksum + byte);
            if (checksum != 0)
                return Fail(ui, "ReadHex:Error start adr record CRS");
            break;

        default:
            return Fail(ui, "ReadHex:Error record type");
        }
    }
}

} // namespace tavlik
