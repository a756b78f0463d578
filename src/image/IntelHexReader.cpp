#include "image/FileToRead.h"
#include "image/HexField.h"
#include "image/IntelHex.h"


#include <algorithm>
#include <climits>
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
        int stored = 0;
        {
            LockedStream locked(stream);
            stored = TakePiece(locked);
        }
        if (stored == 0 || std::ferror(stream))
            return false;
        text_[stored] = '\0';
        // A NUL read from the file ends the line, as for any C string.
        length_ = static_cast<int>(std::strlen(text_));
        return true;
    }

    int Length() const { return length_; }
    // The piece as read, without its line feed.
    std::string Text() const
    {
        const int end = length_ > 0 && text_[length_ - 1] == '\n' ? length_ - 1 : length_;
        return std::string(text_, std::size_t(std::max(0, end)));
    }
    bool EndsLine() const { return length_ > 0 && text_[length_ - 1] == '\n'; }
    char At(int position) const { return text_[position]; }

    // Converts the field at position, which is always inside the buffer.
    bool Scan(int position, int width, unsigned& value) const
    {
        return ScanHexField(text_ + position, text_ + kBufferSize, width, value);
    }

private:
    // The characters of one piece into text_; returns how many. The stream is locked.
    int TakePiece(LockedStream& stream)
    {
        int stored = 0;
        while (stored < kMaxPiece) {
            int c = stream.Get();
            if (c == EOF)
                break;
            if (c == '\r') {
                int next = stream.Get();
                if (next == '\n')
                    c = '\n';
                else if (next != EOF)
                    stream.Unget(next);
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

HexFailure Failure(const char* text)
{
    return {text, text};
}

// One record: its header fields, where its data begins, and the checksum of the
// header so far.
struct Record {
    unsigned Count = 0;
    unsigned Address = 0;
    unsigned Type = 0;
    int Position = 0; // of the first data field
    int End = 0;      // the line's length
    std::uint8_t Checksum = 0;
};

// One read of a file into an image: what the records so far stored there.
class HexParse {
public:
    HexParse(std::uint8_t* image, int size, const HexPageMarks& marks, HexAddressRecords records,
             HexBeyondImage beyond)
        : image_(image), size_(size), marks_(marks), linear_(records == HexAddressRecords::Linear),
          countBeyond_(beyond == HexBeyondImage::Count)
    {
        if (size > 0)
            std::memset(image, 0xFF, static_cast<std::size_t>(size));
        if (marks.Pages != nullptr && size > 0)
            std::fill_n(marks.Pages, (size + marks.PageSize - 1) / marks.PageSize, 0);
    }

    HexReadOutcome Run(std::FILE* stream)
    {
        int lineNumber = 0;
        bool lineEnded = true;
        for (;;) {
            // A piece that did not end its line continues it.
            if (lineEnded)
                ++lineNumber;
            if (!line_.ReadPiece(stream))
                return Failed(Failure("ReadHex:Error record string read"), lineNumber, false);
            lineEnded = line_.EndsLine();
            Record record;
            if (auto failure = ReadHeader(record))
                return Failed(*failure, lineNumber, true);
            if (auto failure = ReadBody(record))
                return Failed(*failure, lineNumber, true);
            if (ended_) {
                HexReadOutcome outcome;
                outcome.ByteCount = numBytes_;
                outcome.MaxAddress = highest_;
                return outcome;
            }
        }
    }

private:
    using Step = std::optional<HexFailure>; // a failure, or none to go on

    HexReadOutcome Failed(const HexFailure& failure, int lineNumber, bool onText) const
    {
        HexReadOutcome outcome;
        outcome.Failure = failure;
        outcome.FailedLine = lineNumber;
        if (onText)
            outcome.FailedText = line_.Text();
        return outcome;
    }

    Step ReadHeader(Record& record)
    {
        record.End = line_.Length();
        if (line_.At(0) != ':')
            return Failure("ReadHex:Error record begin");
        int p = 1;
        if (p >= record.End)
            return Failure("ReadHex:Error record decode");
        if (!line_.Scan(p, 2, record.Count))
            return Failure("ReadHex:Error scanf num bytes");
        record.Checksum = static_cast<std::uint8_t>(record.Count);
        p += 2;
        if (2 * static_cast<int>(record.Count) > record.End - 6)
            return Failure("ReadHex:Error record length");
        if (!line_.Scan(p, 4, record.Address))
            return Failure("ReadHex:Error scanf start address");
        Add(record, (record.Address & 0xFF) + (record.Address >> 8));
        p += 4;
        if (!line_.Scan(p, 2, record.Type))
            return Failure("ReadHex:Error scanf rec_type");
        p += 2;
        Add(record, record.Type);
        record.Position = p;
        return std::nullopt;
    }

    Step ReadBody(Record& record)
    {
        switch (record.Type) {
        case 0x00: return ReadData(record);
        case 0x01: return ReadEnd(record);
        case 0x02: return ReadSegment(record);
        case 0x03: return ReadStartAddress(record);
        case 0x04:
            if (linear_)
                return ReadLinearBase(record);
            break;
        case 0x05:
            if (linear_)
                return ReadStartAddress(record);
            break;
        default: break;
        }
        return Failure("ReadHex:Error record type");
    }

    Step ReadData(Record& record)
    {
        unsigned byte = 0;
        for (unsigned i = 0; i < record.Count; ++i) {
            if (!line_.Scan(record.Position, 2, byte))
                return Failure("ReadHex:Error scanf data");
            const std::int64_t position = std::int64_t(record.Address) + base_ + std::int64_t(i);
            if (position >= size_ && !countBeyond_)
                return Failure("ReadHex:Error max num data");
            if (position >= size_)
                CountBeyond(position);
            else
                Store(position, static_cast<std::uint8_t>(byte));
            Add(record, byte);
            record.Position += 2;
            if (record.Position >= record.End)
                return Failure("ReadHex:Error record decode");
        }
        if (!line_.Scan(record.Position, 2, byte))
            return Failure("ReadHex:Error scanf data");
        Add(record, byte);
        if (record.Checksum != 0)
            return Failure("ReadHex:Error record CRS");
        return std::nullopt;
    }

    // Only ":00000001FF" ends the file; any other end record is skipped.
    Step ReadEnd(const Record& record)
    {
        unsigned byte = 0;
        if (!line_.Scan(record.Position, 2, byte))
            return Failure("ReadHex:Error scanf EOF data");
        ended_ = record.Count == 0 && record.Address == 0 && byte == 0xFF;
        return std::nullopt;
    }

    // Both data bytes form the segment, high byte first; base = segment × 16. Only the
    // high byte must convert: the count, the low byte and the checksum are not
    // examined, so a low byte that does not convert counts as 0.
    Step ReadSegment(const Record& record)
    {
        unsigned high = 0;
        unsigned low = 0;
        if (!line_.Scan(record.Position, 2, high))
            return Failure("ReadHex:Error scanf offset");
        line_.Scan(record.Position + 2, 2, low);
        base_ = static_cast<std::int64_t>((high << 8) | low) * 16;
        return std::nullopt;
    }

    // Both data bytes form the upper 16 bits of the addresses that follow. Unlike the
    // segment record, which files of every kind have carried with any checksum, the
    // whole record is checked.
    Step ReadLinearBase(Record& record)
    {
        unsigned high = 0;
        unsigned low = 0;
        unsigned checksum = 0;
        if (record.Count != 2)
            return Failure("ReadHex:Error record length");
        if (!line_.Scan(record.Position, 2, high) || !line_.Scan(record.Position + 2, 2, low))
            return Failure("ReadHex:Error scanf offset");
        if (!line_.Scan(record.Position + 4, 2, checksum))
            return Failure("ReadHex:Error scanf data");
        Add(record, high + low + checksum);
        if (record.Checksum != 0)
            return Failure("ReadHex:Error record CRS");
        base_ = static_cast<std::int64_t>((high << 8) | low) << 16;
        return std::nullopt;
    }

    // A start address (segment or linear) is checked but not kept.
    Step ReadStartAddress(Record& record)
    {
        unsigned byte = 0;
        for (unsigned i = 0; i < record.Count; ++i) {
            if (!line_.Scan(record.Position, 2, byte))
                return Failure("ReadHex:Error scanf start adr");
            Add(record, byte);
            record.Position += 2;
            if (record.Position >= record.End)
                return Failure("ReadHex:Error start adr decode");
        }
        if (!line_.Scan(record.Position, 2, byte))
            return HexFailure{"ReadHex:Error scanf start adr data", "ReadHex:Error scanf start adrdata"};
        Add(record, byte);
        if (record.Checksum != 0)
            return Failure("ReadHex:Error start adr record CRS");
        return std::nullopt;
    }

    static void Add(Record& record, unsigned value)
    {
        record.Checksum = static_cast<std::uint8_t>(record.Checksum + value);
    }

    void Store(std::int64_t position, std::uint8_t byte)
    {
        image_[position] = byte;
        if (marks_.Pages != nullptr)
            ++marks_.Pages[position / marks_.PageSize];
        if (position > highest_)
            highest_ = position;
        ++numBytes_;
    }

    void CountBeyond(std::int64_t position)
    {
        highest_ = std::max<std::int64_t>(position, highest_);
        ++numBytes_;
    }

    std::uint8_t* image_;
    int size_;
    HexPageMarks marks_;
    bool linear_;
    bool countBeyond_;
    HexLine line_;
    // Wider than a segment's 16 bits: an extended segment address puts the base up to
    // 0xFFFF0, a linear one up to 0xFFFF0000, and the size check refuses what lies
    // beyond the image.
    std::int64_t base_ = 0; // 64 bits on every system: a linear base reaches 0xFFFF0000
    int numBytes_ = 0;
    std::int64_t highest_ = 0;
    bool ended_ = false;
};

} // namespace

HexReadOutcome ParseHex(std::FILE* stream, std::uint8_t* image, int size, const HexPageMarks& marks,
                        HexAddressRecords records, HexBeyondImage beyond)
{
    return HexParse(image, size, marks, records, beyond).Run(stream);
}

std::string HexFailurePlace(const HexReadOutcome& outcome)
{
    const std::string line = "Line " + std::to_string(outcome.FailedLine) + ": ";
    if (outcome.FailedText.empty() && outcome.Failure && std::strcmp(outcome.Failure->BoxText, "ReadHex:Error record string read") == 0)
        return line + "the file ends before its end record :00000001FF";
    constexpr std::size_t kShown = 48;
    std::string shown = outcome.FailedText.substr(0, kShown);
    // Only printable ASCII goes out: the file is anyone's, and a terminal shows this line.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return line + "\"" + shown + (outcome.FailedText.size() > kShown ? "...\"" : "\"");
}

int ReadHex(std::FILE* stream, std::uint8_t* image, int size, int& byteCount, std::int64_t& maxAddress,
            JobEvents& events, const HexPageMarks& marks, HexAddressRecords records, HexBeyondImage beyond)
{
    const HexReadOutcome outcome = ParseHex(stream, image, size, marks, records, beyond);
    if (outcome.Failure) {
        JobResult failure;
        failure.BoxText = outcome.Failure->BoxText;
        failure.LogLine = std::string(outcome.Failure->LogText) + "\r\n";
        events.Result(failure);
        // Where, and what was there: the texts above name only the check.
        events.Log(HexFailurePlace(outcome) + "\r\n");
        return 0;
    }
    byteCount = outcome.ByteCount;
    maxAddress = outcome.MaxAddress;
    char report[80];
    std::snprintf(report, sizeof report, "Max Real Data Address = %lld (%llx h)", static_cast<long long>(outcome.MaxAddress),
                  static_cast<unsigned long long>(outcome.MaxAddress));
    events.Result(TextResult(true, report, MB_ICONINFORMATION));
    return 1;
}

} // namespace tavlik
