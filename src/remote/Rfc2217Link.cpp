#include "remote/Rfc2217Link.h"

#include <gensio/gensio.h>
#include <gensio/gensio_unix.h>
#include <gensio/sergensio.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <string>

namespace tavlik {
namespace {

// The library's event loop waits in whole milliseconds; the rest of a wait is slept
// on the clock, so that a 2 ms quiet time is not stretched to 3.
constexpr std::int64_t kLoopGrainMicros = 1000;
// A server not yet ready for the serial controls is asked again after this long.
constexpr std::int64_t kRetryMicros = 1000;
// Closing waits this long for the server to see the end of the connection.
constexpr std::int64_t kCloseMicros = 200'000;

int SystemError(int libraryError)
{
    switch (libraryError) {
    case GE_NOERR: return 0;
    case GE_CONNREFUSE: return ECONNREFUSED;
    case GE_HOSTDOWN: return EHOSTUNREACH;
    case GE_TIMEDOUT: return ETIMEDOUT;
    case GE_REMCLOSE: return ECONNRESET;
    case GE_NOMEM: return ENOMEM;
    case GE_NOTFOUND:
    case GE_UNKNOWN_NAME_ERROR:
    case GE_NAME_ERROR:
    case GE_NAME_INVALID:
    case GE_NAME_SERVER_FAILURE: return ENXIO;
    case GE_NAME_NET_NOT_UP: return ENETUNREACH;
    default: return EIO;
    }
}

// The system's error behind a failure that the library reports only as its own
// GE_OSERR ("see the logs"): errno, which it leaves set when the call fails at once.
int SystemErrorOfCall(int libraryError, int savedErrno)
{
    return libraryError == GE_OSERR && savedErrno != 0 ? savedErrno : SystemError(libraryError);
}

// The library makes its IPv6 sockets IPv6-only, so an IPv4-mapped address
// (::ffff:127.0.0.1) could never be reached: it goes as the IPv4 address it stands for.
std::string ConnectionHost(const std::string& host)
{
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1 || !IN6_IS_ADDR_V4MAPPED(&address))
        return host;
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address.s6_addr[12], text, sizeof text) ? std::string(text) : host;
}

gensio_time RelativeTime(std::int64_t micros)
{
    micros = std::max<std::int64_t>(micros, 0);
    gensio_time time{};
    time.secs = micros / 1'000'000;
    time.nsecs = std::int32_t((micros % 1'000'000) * 1000);
    return time;
}

int SendSetting(sergensio* sio, FarSetting setting, unsigned value, sergensio_done done, void* data)
{
    switch (setting) {
    case FarSetting::Baud: return sergensio_baud(sio, value, done, data);
    case FarSetting::DataBits: return sergensio_datasize(sio, value, done, data);
    case FarSetting::Parity: return sergensio_parity(sio, value, done, data);
    case FarSetting::StopBits: return sergensio_stopbits(sio, value, done, data);
    case FarSetting::FlowControl: return sergensio_flowcontrol(sio, value, done, data);
    case FarSetting::Dtr: return sergensio_dtr(sio, value, done, data);
    case FarSetting::Rts: return sergensio_rts(sio, value, done, data);
    }
    return GE_INVAL;
}

// The library makes its process-wide data (its base lock among them) through the
// event loop of the first connection it sees, and freeing that loop frees them under
// every other: connections on several threads then crashed or hung. So the first loop
// is this one, which sees a connection made (never opened) and is kept for the
// process's life.
void KeepTheLibrarysFirstLoop()
{
    static gensio_os_funcs* const first = [] {
        gensio_os_funcs* os = nullptr;
        if (gensio_unix_funcs_alloc(nullptr, 0, &os) != 0)
            return os;
        gensio* io = nullptr;
        if (str_to_gensio("telnet(rfc2217),tcp(nodelay),127.0.0.1,1", os, nullptr, nullptr, &io) == 0)
            gensio_free(io);
        return os;
    }();
    (void)first;
}

} // namespace

std::unique_ptr<Rfc2217Link> Rfc2217Link::Connect(const RemotePortName& name, Clock& clock, int& errorCode)
{
    errorCode = 0;
    KeepTheLibrarysFirstLoop();
    gensio_os_funcs* os = nullptr;
    // An event loop of its own for each connection: a gang run drives each port from
    // its own thread, and one loop is safe only in one thread. Without a wake-up
    // signal, and without the library's process-wide signal setup.
    if (gensio_unix_funcs_alloc(nullptr, 0, &os) != 0) {
        errorCode = ENOMEM;
        return nullptr;
    }
    std::unique_ptr<Rfc2217Link> link(new Rfc2217Link(os, clock));
    if (!link->Open(name, errorCode))
        return nullptr;
    return link;
}

Rfc2217Link::Rfc2217Link(gensio_os_funcs* os, Clock& clock) : os_(os), clock_(clock)
{
}

Rfc2217Link::~Rfc2217Link()
{
    if (io_) {
        // Close and let the loop run the library's own clean-up, so that no callback
        // is left to run on a freed object.
        if (gensio_close(io_, OnClosed, this) == 0) {
            closing_ = true;
            const std::int64_t deadline = clock_.NowMicros() + kCloseMicros;
            while (closing_ && clock_.NowMicros() < deadline)
                RunUntil(deadline);
            // The clean-up is the library's own work on this side, a few rounds of the
            // loop however the server behaves, and a thread held off the processor for
            // the whole wait has not run them. Freed half-way, the socket would stay open
            // for the life of the process, and the server would turn every later
            // connection away as a second user.
            if (closing_)
                RunReady();
        }
        gensio_free(io_);
    }
    gensio_os_funcs_free(os_);
}

bool Rfc2217Link::Open(const RemotePortName& name, int& errorCode)
{
    // The host has been checked to hold no separator or keyword of the connection
    // string. nodelay: a request goes out at once, not when the previous one is
    // acknowledged.
    const std::string spec = "telnet(rfc2217),tcp(nodelay)," + ConnectionHost(name.Host) + "," +
                             std::to_string(unsigned(name.Port));
    errno = 0;
    const int parsed = str_to_gensio(spec.c_str(), os_, OnEvent, this, &io_);
    if (parsed != 0) {
        io_ = nullptr;
        errorCode = SystemErrorOfCall(parsed, errno);
        return false;
    }
    opening_ = true;
    errno = 0;
    const int started = gensio_open(io_, OnOpened, this);
    if (started != 0) {
        opening_ = false;
        errorCode = SystemErrorOfCall(started, errno);
        return false;
    }
    const std::int64_t deadline = clock_.NowMicros() + name.ConnectTimeoutMicros;
    while (opening_ && clock_.NowMicros() < deadline)
        RunUntil(deadline);
    if (opening_) {
        errorCode = ETIMEDOUT;
        return false; // the destructor closes the attempt
    }
    if (openError_ != 0) {
        errorCode = SystemError(openError_);
        return false;
    }
    gensio_set_read_callback_enable(io_, true);
    return true;
}

void Rfc2217Link::ResumeReading()
{
    if (readingPaused_ && input_.size() < kInputLimit && lostError_ == 0) {
        readingPaused_ = false;
        gensio_set_read_callback_enable(io_, true);
    }
}

void Rfc2217Link::RunUntil(std::int64_t deadlineMicros)
{
    ResumeReading();
    woken_ = false;
    // One bounded round of the loop at a time, with the clock looked at after each:
    // the library's own wait does not end while events keep coming, whatever its
    // time-out, so a server that sent Telnet commands without end held it as long.
    for (std::int64_t left = deadlineMicros - clock_.NowMicros(); left >= kLoopGrainMicros;
         left = deadlineMicros - clock_.NowMicros()) {
        gensio_time wait = RelativeTime(left - left % kLoopGrainMicros);
        gensio_os_funcs_service(os_, &wait);
        if (woken_)
            return;
    }
    if (deadlineMicros > clock_.NowMicros())
        clock_.SleepUntil(deadlineMicros);
    RunReady();
}

void Rfc2217Link::RunReady()
{
    ResumeReading();
    gensio_time none = RelativeTime(0);
    // Each call runs one ready event; a few at most are waiting.
    for (int i = 0; i < 16 && gensio_os_funcs_service(os_, &none) == 0; ++i)
        none = RelativeTime(0);
}

void Rfc2217Link::Lose(int errorCode)
{
    if (lostError_ == 0)
        lostError_ = errorCode != 0 ? errorCode : ECONNRESET;
    woken_ = true;
}

int Rfc2217Link::OnEvent(gensio* io, void* self, int event, int error, unsigned char* data, gensiods* length,
                         const char* const* auxdata)
{
    Rfc2217Link& link = *static_cast<Rfc2217Link*>(self);
    switch (event) {
    case GENSIO_EVENT_READ:
        if (error != 0) {
            gensio_set_read_callback_enable(io, false);
            link.Lose(SystemError(error));
            return 0;
        }
        {
            const gensiods room = gensiods(kInputLimit - std::min(kInputLimit, link.input_.size()));
            if (*length > room) {
                *length = room; // the rest stays with the library until ResumeReading
                link.readingPaused_ = true;
                gensio_set_read_callback_enable(io, false);
            }
            link.input_.insert(link.input_.end(), data, data + *length);
        }
        link.woken_ = true;
        return 0;
    case GENSIO_EVENT_WRITE_READY:
        gensio_set_write_callback_enable(io, false);
        link.woken_ = true;
        return 0;
    default:
        // Modem and line state reports, the server's purge and signature: not used.
        return GE_NOTSUP;
    }
}

void Rfc2217Link::OnOpened(gensio* io, int error, void* self)
{
    Rfc2217Link& link = *static_cast<Rfc2217Link*>(self);
    link.opening_ = false;
    link.openError_ = error;
    link.woken_ = true;
}

void Rfc2217Link::OnClosed(gensio* io, void* self)
{
    Rfc2217Link& link = *static_cast<Rfc2217Link*>(self);
    link.closing_ = false;
    link.woken_ = true;
}

void Rfc2217Link::OnAnswer(sergensio* sio, int error, unsigned value, void* data)
{
    Pending& pending = *static_cast<Pending*>(data);
    Rfc2217Link& link = *pending.Link;
    if (FarRequest* request = pending.Request) {
        request->Answered = true;
        request->Error = error;
        request->Value = value;
        request->AnsweredMicros = link.clock_.NowMicros();
    }
    link.pending_.remove_if([&pending](const Pending& entry) { return &entry == &pending; });
    link.woken_ = true;
}

int Rfc2217Link::Send(FarRequest& request)
{
    sergensio* sio = gensio_to_sergensio(io_);
    if (!sio)
        return GE_NOTSUP;
    Pending& pending = pending_.emplace_back(Pending{this, &request});
    request.SentMicros = clock_.NowMicros();
    const int error = SendSetting(sio, request.Setting, request.Wanted, OnAnswer, &pending);
    if (error != 0)
        pending_.pop_back();
    return error;
}

bool Rfc2217Link::Ask(std::vector<FarRequest>& requests, std::int64_t deadlineMicros)
{
    std::vector<bool> sent(requests.size(), false);
    const auto waiting = [&requests] {
        return std::any_of(requests.begin(), requests.end(), [](const FarRequest& r) { return !r.Answered; });
    };
    while (lostError_ == 0) {
        bool retry = false;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (sent[i])
                continue;
            const int error = Send(requests[i]);
            if (error == GE_NOTSUP) {
                retry = true; // the option negotiation has not finished
            } else if (error != 0) {
                requests[i].Answered = true;
                requests[i].Error = error;
                sent[i] = true;
            } else {
                sent[i] = true;
            }
        }
        if (!waiting() || clock_.NowMicros() >= deadlineMicros)
            break;
        RunUntil(retry ? std::min(deadlineMicros, clock_.NowMicros() + kRetryMicros) : deadlineMicros);
    }
    // Answers after this are dropped.
    for (Pending& pending : pending_) {
        for (FarRequest& request : requests) {
            if (pending.Request == &request)
                pending.Request = nullptr;
        }
    }
    return lostError_ == 0;
}

void Rfc2217Link::PurgeFarBuffers()
{
    if (sergensio* sio = gensio_to_sergensio(io_))
        sergensio_flush(sio, SERGENSIO_FLUSH_RCV_XMIT_BUFFERS);
}

bool Rfc2217Link::Send(const std::uint8_t* data, std::size_t count, std::int64_t deadlineMicros, std::size_t& sent)
{
    sent = 0;
    while (sent < count && lostError_ == 0) {
        gensiods taken = 0;
        const int error = gensio_write(io_, &taken, data + sent, count - sent, nullptr);
        if (error != 0) {
            Lose(SystemError(error));
            break;
        }
        sent += taken;
        if (sent == count || clock_.NowMicros() >= deadlineMicros)
            break;
        // The connection's buffer is full: wait for room.
        gensio_set_write_callback_enable(io_, true);
        RunUntil(deadlineMicros);
    }
    // What the library took goes out now; let it finish writing to the socket.
    RunReady();
    return lostError_ == 0;
}

void Rfc2217Link::AwaitInput(std::int64_t deadlineMicros)
{
    const std::size_t before = input_.size();
    RunReady();
    while (input_.size() == before && lostError_ == 0 && clock_.NowMicros() < deadlineMicros)
        RunUntil(deadlineMicros);
}

} // namespace tavlik
