#pragma once
// A port at 115200 8N1 on an in-memory line to an emulated Arduino board, in virtual
// time, and the board reset through DTR the way the auto-reset circuit sees it.

#include "TestLink.h"

namespace tavlik::test {

class StkLine {
public:
    explicit StkLine(LinkPeer& board, int baudRate = 115200) : line(board)
    {
        line.SetLine(baudRate, 2, 0); // no parity, one stop bit
    }

    // DTR made active and inactive again, then the time the loader needs to listen.
    void ResetBoard(int settleMillis = 100)
    {
        line.port->hCom->SetModemLines(kModemDtr, true);
        line.clock.Advance(1000);
        line.port->hCom->SetModemLines(kModemDtr, false);
        line.clock.Advance(std::int64_t(settleMillis) * 1000);
    }

    CRs232& Port() { return *line.port; }
    std::int64_t Now() { return line.clock.NowMicros(); }

    TestLink line;
};

} // namespace tavlik::test
