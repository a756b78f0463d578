#pragma once
// Link 2's frames on the port: a request goes out in one write, and its reply is taken
// under a deadline from the line rate and the loader's own time, with one wake-up for
// the bulk of a long reply rather than one a byte. Bytes that came past one reply are
// kept for the next, since the loader may send several back to back.

#include "protocol/ClassicLink.h"
#include "protocol/Link2Frame.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavlik::link2 {

enum class Failure {
    None,
    NoReply, // nothing whole came before the deadline
    Broken,  // a reply whose CRC, length or command is wrong
};

// Beyond the line and the loader's own time, what a reply may take to come back (a USB
// adapter's latency, a loaded machine): as long as the classic commands wait for a byte.
constexpr std::int64_t kReplyMarginMicros = 300'000;
// After a failure the host sends nothing for this long after its last byte left, so
// that the loader, which waits for a quiet line after a broken request, listens again.
constexpr std::int64_t kResyncQuietMicros = std::int64_t(LINK2_HOST_QUIET_MS) * 1000;
static_assert(LINK2_HOST_QUIET_MS > LINK2_BROKEN_QUIET_MS);

class FrameLink {
public:
    explicit FrameLink(ClassicLink& link) : link_(link) {}

    ClassicLink& Link() { return link_; }
    CRs232& Port() { return link_.Port(); }

    void Send(Command command, std::span<const std::uint8_t> arguments = {});
    // The next reply; it must answer command and carry at most maxData bytes of data.
    // loaderMicros: what the loader may take on its own before it answers, beyond the
    // time its request and the reply need on the line.
    // marginMicros: what the reply may take beyond that.
    Failure Receive(Command command, std::size_t maxData, std::int64_t loaderMicros, Reply& reply,
                    std::int64_t marginMicros = kReplyMarginMicros);
    // Send, then Receive.
    Failure SendAndReceive(Command command, std::span<const std::uint8_t> arguments, std::size_t maxData,
                           std::int64_t loaderMicros, Reply& reply, std::int64_t marginMicros = kReplyMarginMicros);
    // The port is closed or its device went away: nothing more will come, and nothing
    // is worth trying again.
    bool LineLost() { return !Port().IsOpen() || Port().DeviceGone(); }
    // After a failure: quiet until the loader listens again, then a drained line.
    void Resynchronise();

    // When the loader last answered (a whole reply), on the port's clock.
    std::int64_t LastAnswerMicros() const { return lastAnswerMicros_; }
    std::int64_t NowMicros();
    // count characters at the line's present rate.
    std::int64_t TransferMicros(std::int64_t count) const;

private:
    ClassicLink& link_;
    std::vector<std::uint8_t> pending_; // received, not yet taken by a reply
    std::size_t next_ = 0;
    std::int64_t requestsLeaveMicros_ = 0; // when what was sent will have left the host
    std::int64_t lastAnswerMicros_ = 0;
};

} // namespace tavlik::link2
