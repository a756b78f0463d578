#pragma once
// A TCP connection to an RFC 2217 (Telnet COM-PORT-OPTION) server, through libgensio's
// client. The one place that knows the library: its event loop, its serial controls
// (the sergensio calls, deprecated in later releases) and its error codes.
// Single-threaded; the library's event loop runs only inside these calls.

#include "line/Clock.h"
#include "portnames/RemotePortName.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

struct gensio;
struct gensio_os_funcs;
struct sergensio;

namespace tavlik {

// The serial settings a client can ask the server about.
enum class FarSetting { Baud, DataBits, Parity, StopBits, FlowControl, Dtr, Rts };

// RFC 2217's values for the settings that are not numbers.
enum FarValue : unsigned {
    kFarAsk = 0, // only report the current value
    kFarParityNone = 1,
    kFarParityOdd = 2,
    kFarParityEven = 3,
    kFarFlowNone = 1,
    kFarLineOn = 1,
    kFarLineOff = 2,
};

// One request and what became of it.
struct FarRequest {
    FarSetting Setting = FarSetting::Baud;
    unsigned Wanted = kFarAsk;
    bool Answered = false;
    int Error = 0;      // the library's error for the request, 0 when none
    unsigned Value = 0; // the server's value after the request
    std::int64_t SentMicros = 0;
    std::int64_t AnsweredMicros = 0;
};

class Rfc2217Link {
public:
    // At most this much is held unread, as a driver's receive buffer: a server that
    // sends without end is held back by the connection instead of filling memory.
    static constexpr std::size_t kInputLimit = 64 * 1024;

    // Connects within the name's connect time-out. Null on failure, with errorCode the
    // system's error number for what happened: ENXIO for an unknown host name,
    // ECONNREFUSED, EHOSTUNREACH, ENETUNREACH, ETIMEDOUT, ECONNRESET, EIO.
    static std::unique_ptr<Rfc2217Link> Connect(const RemotePortName& name, Clock& clock, int& errorCode);
    ~Rfc2217Link();

    Rfc2217Link(const Rfc2217Link&) = delete;
    Rfc2217Link& operator=(const Rfc2217Link&) = delete;

    // Sends the requests together and waits until each is answered or the deadline has
    // passed; an answer that comes later is dropped. A server that has not agreed to
    // the serial controls yet is asked again while the deadline allows.
    // False only when the connection is lost.
    bool Ask(std::vector<FarRequest>& requests, std::int64_t deadlineMicros);
    // Asks the server to discard what it holds for the line in both directions.
    void PurgeFarBuffers();

    // Hands data to the connection; sent counts what it took by the deadline.
    // False when the connection is lost.
    bool Send(const std::uint8_t* data, std::size_t count, std::int64_t deadlineMicros, std::size_t& sent);
    // Waits until data arrives, the deadline passes or the connection is lost.
    void AwaitInput(std::int64_t deadlineMicros);
    // Received, not yet taken.
    std::deque<std::uint8_t>& Input() { return input_; }

    // The system's error number for a lost connection, 0 while it stands.
    int LostError() const { return lostError_; }

private:
    struct Pending {
        Rfc2217Link* Link;
        FarRequest* Request; // null once the asker has stopped waiting
    };

    Rfc2217Link(gensio_os_funcs* os, Clock& clock);

    // Runs the event loop until the deadline, or less once an event of ours has come.
    void RunUntil(std::int64_t deadlineMicros);
    // Runs what the event loop has ready, without waiting.
    void RunReady();
    bool Open(const RemotePortName& name, int& errorCode);
    // The library's error for sending it; GE_NOTSUP until the server has agreed.
    int Send(FarRequest& request);
    void Lose(int errorCode);
    // Takes the server's data again once the reader has made room.
    void ResumeReading();

    static int OnEvent(gensio* io, void* self, int event, int error, unsigned char* data, unsigned long* length,
                       const char* const* auxdata);
    static void OnOpened(gensio* io, int error, void* self);
    static void OnClosed(gensio* io, void* self);
    static void OnAnswer(sergensio* sio, int error, unsigned value, void* pending);

    gensio_os_funcs* os_;
    Clock& clock_;
    gensio* io_ = nullptr;
    bool woken_ = false; // an event of ours came in the current RunUntil
    bool opening_ = false;
    int openError_ = 0;
    bool closing_ = false;
    std::list<Pending> pending_;
    std::deque<std::uint8_t> input_;
    bool readingPaused_ = false;
    int lostError_ = 0;
};

} // namespace tavlik
