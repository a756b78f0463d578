#pragma once
// Decodes terminal input read with PARMRK: a byte received with a parity or framing
// error (or a break) arrives as 0xff 0x00 b, a real 0xff as 0xff 0xff. Sequences may
// be split across reads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace tavlik {

class MarkedInput {
public:
    // Appends the good bytes of raw to out. Returns true when an error mark was seen;
    // the marked byte itself is dropped.
    bool Decode(const std::uint8_t* raw, std::size_t count, std::deque<std::uint8_t>& out);
    // Gives up an unfinished sequence as plain bytes (when marking is switched off).
    void Flush(std::deque<std::uint8_t>& out);

private:
    std::vector<std::uint8_t> pending_;
};

} // namespace tavlik
