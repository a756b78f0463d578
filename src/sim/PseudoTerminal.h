#pragma once
// A pseudo-terminal for tavlik-sim: the master end, on which the virtual device
// answers, and one open slave end of our own. Holding the slave keeps the master from
// seeing end-of-file or hang-up while no host has the line open, and lets us read the
// line settings that the host sets.

#include <string>

namespace tavlik::sim {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a new pair; the slave is set raw (no echo, no translation) at 9600 bits/s.
    // The master is non-blocking.
    bool Open(std::string& error);

    int Master() const { return master_; }
    int Slave() const { return slave_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace tavlik::sim
