// The load client of the scale benchmark: N RTSP sessions over TCP with
// interleaved RTP, on one thread with epoll. Each client DESCRIBEs, SETUPs
// and PLAYs; once every client plays, a window opens after a warm-up, and
// each client counts the frames (RTP packets with the marker bit) that
// reach it within the window, and how far it falls behind the stream's
// clock during it. Prints "playing", "window open" and "window closed" as
// they happen (so that a runner can sample the server then), and at the end
// one summary line of key=value pairs.
//
//   rtsp-load --port P --path /x.zevr --clients N [--warmup S] [--window S] [--fps F]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Only differences between two such values mean anything; the steady clock does not jump when the
// system time is set.
double seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Describe, Setup and Play each name the request whose response is awaited. A client that reaches
// Failed never leaves it.
enum class Phase { Connecting, Describe, Setup, Play, Streaming, Failed };

// One session: its socket, the bytes received but not yet consumed, what the responses told it,
// and its frame and lag figures.
struct Client {
    int fd = -1;
    Phase phase = Phase::Connecting;
    std::string in;
    std::string base;
    std::string control;
    std::string session;
    int cseq = 0;
    bool haveFirst = false;
    std::uint32_t firstTs = 0;
    // First set by the PLAY response, then moved to the arrival of the first marked packet, from
    // which lag is measured.
    double playAt = 0;
    std::size_t frames = 0;  // in the window
    bool inWindow = false;
    double lagAtOpen = 0;  // seconds behind the stream clock when the window opened
    double worstLag = 0;   // the most behind during the window
    double lastLag = 0;
};

struct Options {
    int port = 8554;
    std::string path = "/";
    int clients = 1;
    double warmup = 2;
    double window = 20;
    double fps = 25;
};

// `extra` holds whole header lines, each with its own line end, because only the blank line that
// closes the request is added here. CSeq starts at 1, and the Session header appears once SETUP
// has supplied one.
void sendRequest(Client& c, const std::string& method, const std::string& url, const std::string& extra) {
    std::string text = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++c.cseq) + "\r\n";
    if (!c.session.empty()) {
        text += "Session: " + c.session + "\r\n";
    }
    text += extra + "\r\n";
    // Requests are small; the socket's buffer takes them whole.
    if (send(c.fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        c.phase = Phase::Failed;
    }
}

// Looks up a header regardless of the case the server uses; `name` must be given in lower case.
// The search runs on a lowered copy, but the value is cut from the original, where the offsets are
// the same. An absent header gives an empty string.
std::string header(const std::string& head, const char* name) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    // The leading line break stops a name from matching in the middle of another line.
    std::string key = std::string("\r\n") + name + ":";
    const std::size_t at = lower.find(key);
    if (at == std::string::npos) {
        return {};
    }
    std::size_t start = at + key.size();
    while (start < head.size() && head[start] == ' ') {
        ++start;
    }
    // The last header has no line break after it, as takeResponse cut it off; find then gives npos
    // and substr runs to the end of the text.
    return head.substr(start, head.find("\r\n", start) - start);
}

// One RTSP response from the buffer, if whole: status, head, body.
bool takeResponse(Client& c, int& status, std::string& head, std::string& body) {
    const std::size_t end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) {
        return false;
    }
    head = c.in.substr(0, end);
    const std::string length = header(head, "content-length");
    const std::size_t bodyLength = length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10);
    // Until the body is whole the buffer stays untouched, and the next call parses the same head
    // again.
    if (c.in.size() < end + 4 + bodyLength) {
        return false;
    }
    body = c.in.substr(end + 4, bodyLength);
    c.in.erase(0, end + 4 + bodyLength);
    // In "RTSP/1.0 200 OK" the first space is at 8, so the number is read from 9 and gives 200.
    status = std::atoi(head.c_str() + head.find(' ') + 1);
    return true;
}

// Moves the session one step on: the phase tells which request this response answers, and each
// success sends the next one. Anything but 200 ends the session as Failed.
void onResponse(Client& c, const Options& o, int status, const std::string& head, const std::string& body) {
    if (status != 200) {
        c.phase = Phase::Failed;
        return;
    }
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(o.port) + o.path;
    switch (c.phase) {
        case Phase::Describe: {
            c.base = header(head, "content-base");
            if (c.base.empty()) {
                c.base = url;
            }
            // One trailing slash goes, because the SETUP and PLAY addresses below add their own.
            if (!c.base.empty() && c.base.back() == '/') {
                c.base.pop_back();
            }
            const std::size_t media = body.find("m=video");
            // A control line may also stand before the media sections, for the session as a whole;
            // starting at the video section picks the track's own.
            const std::size_t at = body.find("a=control:", media == std::string::npos ? 0 : media);
            if (at == std::string::npos) {
                c.phase = Phase::Failed;
                return;
            }
            // 10 is the length of "a=control:". With the line at 50 and its end at 66, 66 - 50 -
            // 10 leaves the 6 characters of "track1".
            std::string control = body.substr(at + 10, body.find_first_of("\r\n", at) - at - 10);
            c.control = control.rfind("rtsp://", 0) == 0 ? control : c.base + "/" + control;
            // Set before sending: sendRequest may change the phase to Failed, and a later
            // assignment would hide that.
            c.phase = Phase::Setup;
            sendRequest(c, "SETUP", c.control, "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
            return;
        }
        case Phase::Setup:
            c.session = header(head, "session");
            // Drops parameters: "abc;timeout=60" becomes "abc". Without a semicolon the whole
            // value stays.
            c.session = c.session.substr(0, c.session.find(';'));
            c.phase = Phase::Play;
            sendRequest(c, "PLAY", c.base + "/", "Range: npt=0-\r\n");
            return;
        case Phase::Play:
            c.phase = Phase::Streaming;
            c.playAt = seconds(Clock::now());
            return;
        default: return;
    }
}

void onRtp(Client& c, const std::uint8_t* packet, std::size_t size, double now, double windowOpen,
           double windowClose) {
    // 12 bytes is the fixed RTP header. The top bit of the second byte is the marker, set on a
    // frame's last packet, so each frame counts once however many packets carry it.
    if (size < 12 || (packet[1] & 0x80) == 0) {
        return;
    }
    const std::uint32_t ts =
        static_cast<std::uint32_t>(packet[4]) << 24 | packet[5] << 16 | packet[6] << 8 | packet[7];
    if (!c.haveFirst) {
        c.haveFirst = true;
        c.firstTs = ts;
        c.playAt = now;
    }
    // The unsigned difference survives a wrap of the timestamp: from 4294967000 to 3304 is 3600
    // ticks, 0.04 s at 90 kHz.
    const double streamTime = static_cast<std::uint32_t>(ts - c.firstTs) / 90000.0;
    // A frame stamped 2.04 s into the stream that arrives 2.10 s after the first has a lag of 0.06
    // s; one that arrives early has a negative lag.
    const double lag = (now - c.playAt) - streamTime;
    c.lastLag = lag;
    if (now >= windowOpen && now < windowClose) {
        // The first frame in the window sets the base that the final drift is measured from, so
        // delay built up during the warm-up is not held against the client.
        if (!c.inWindow) {
            c.inWindow = true;
            c.lagAtOpen = lag;
            c.worstLag = lag;
        }
        c.worstLag = std::max(c.worstLag, lag);
        ++c.frames;
    }
}

// Takes what the buffer holds: RTSP responses, interleaved packets.
void consume(Client& c, const Options& o, double now, double windowOpen, double windowClose) {
    // Offset of the first byte not yet consumed. Packets only advance it, and one erase removes
    // them together instead of shifting the buffer for each.
    std::size_t at = 0;
    while (true) {
        if (c.in.size() - at >= 4 && c.in[at] == '$') {
            // After '$' come the channel and a big-endian length: 0x05 0x78 is 1400. The casts
            // matter where char is signed, as a byte from 0x80 up would turn negative.
            const std::size_t length =
                static_cast<unsigned char>(c.in[at + 2]) << 8 | static_cast<unsigned char>(c.in[at + 3]);
            if (c.in.size() - at < 4 + length) {
                break;
            }
            // SETUP asked for channels 0-1, and RTP travels on 0; packets on other channels are
            // skipped.
            if (c.in[at + 1] == 0) {
                onRtp(c, reinterpret_cast<const std::uint8_t*>(c.in.data() + at + 4), length, now, windowOpen,
                      windowClose);
            }
            at += 4 + length;
            continue;
        }
        if (c.in.size() - at < 4) {
            break;
        }
        // takeResponse reads from the start of the buffer, so the packets before the response must
        // go first.
        if (at > 0) {
            c.in.erase(0, at);
            at = 0;
        }
        int status = 0;
        std::string head;
        std::string body;
        if (!takeResponse(c, status, head, body)) {
            break;
        }
        onResponse(c, o, status, head, body);
    }
    c.in.erase(0, at);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--port")
            o.port = std::atoi(value);
        else if (name == "--path")
            o.path = value;
        else if (name == "--clients")
            o.clients = std::atoi(value);
        else if (name == "--warmup")
            o.warmup = std::atof(value);
        else if (name == "--window")
            o.window = std::atof(value);
        else if (name == "--fps")
            o.fps = std::atof(value);
        else {
            std::fprintf(stderr, "rtsp-load: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    const int epoll = epoll_create1(0);
    std::vector<Client> clients(static_cast<std::size_t>(o.clients));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(o.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(o.port) + o.path;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        Client& c = clients[i];
        c.fd = socket(AF_INET, SOCK_STREAM, 0);
        // Connecting while the socket still blocks means the DESCRIBE below goes out on an
        // established connection; only then does it turn non-blocking, which the receive loop
        // relies on to stop.
        if (c.fd < 0 || connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::fprintf(stderr, "rtsp-load: connect: %s\n", std::strerror(errno));
            return 1;
        }
        fcntl(c.fd, F_SETFL, O_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        // The event carries the client's index in the vector.
        event.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &event);
        c.phase = Phase::Describe;
        sendRequest(c, "DESCRIBE", url, "Accept: application/sdp\r\n");
    }
    // 1e300 means not yet known: no time reaches it, so onRtp counts nothing until the window is
    // set.
    double windowOpen = 1e300;
    double windowClose = 1e300;
    double allPlaying = 0;
    bool announcedOpen = false;
    const double started = seconds(Clock::now());
    std::vector<epoll_event> events(1024);
    std::vector<char> chunk(256 * 1024);
    while (true) {
        const double now = seconds(Clock::now());
        if (windowOpen > 1e299) {
            const bool all = std::all_of(clients.begin(), clients.end(), [](const Client& c) {
                // A failed client counts as settled, so that it does not hold up the window for
                // the others.
                return c.phase == Phase::Streaming || c.phase == Phase::Failed;
            });
            if (all) {
                allPlaying = now - started;
                windowOpen = now + o.warmup;
                windowClose = windowOpen + o.window;
                std::printf("playing\n");
                std::fflush(stdout);
            } else if (now - started > 120) {
                // The window opens all the same; those not playing count
                // as not at real time.
                std::fprintf(stderr, "rtsp-load: not every client plays after 120 s\n");
                allPlaying = now - started;
                windowOpen = now + o.warmup;
                windowClose = windowOpen + o.window;
                std::printf("playing\n");
                std::fflush(stdout);
            }
        }
        if (now >= windowClose) {
            std::printf("window closed\n");
            std::fflush(stdout);
            break;
        }
        if (now >= windowOpen && !announcedOpen) {
            announcedOpen = true;
            std::printf("window open\n");
            std::fflush(stdout);
        }
        // The 100 ms limit lets the window's edges be noticed even when no data arrives.
        const int ready = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
        for (int e = 0; e < ready; ++e) {
            Client& c = clients[events[e].data.u64];
            while (true) {
                const ssize_t got = recv(c.fd, chunk.data(), chunk.size(), 0);
                if (got <= 0) {
                    // 0 is the server closing, while EAGAIN only means there is nothing more for
                    // now. A dead socket leaves epoll, which would otherwise report it on every
                    // wait.
                    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        c.phase = Phase::Failed;
                        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
                    }
                    break;
                }
                c.in.append(chunk.data(), static_cast<std::size_t>(got));
                // The time is taken afresh for each chunk, since serving earlier clients in the
                // same round takes time that belongs in the lag.
                consume(c, o, seconds(Clock::now()), windowOpen, windowClose);
                // A read that did not fill the chunk has most likely emptied the socket; if not,
                // level-triggered epoll reports it again.
                if (got < static_cast<ssize_t>(chunk.size())) {
                    break;
                }
            }
        }
    }
    const double expected = o.window * o.fps;
    std::size_t atRealTime = 0;
    std::size_t failed = 0;
    std::size_t notPlaying = 0;
    std::size_t behind = 0;
    double worstDrift = 0;
    std::vector<std::size_t> counts;
    for (const Client& c : clients) {
        if (c.phase == Phase::Failed) {
            ++failed;
        } else if (c.phase != Phase::Streaming) {
            ++notPlaying;
        }
        counts.push_back(c.frames);
        // How much further behind the client fell within the window: a lag of 0.3 s at the start
        // and 0.9 s at worst is a drift of 0.6 s. With no frame in the window it gets 1e9, so it
        // counts as behind and shows in max_drift_s.
        const double drift = c.inWindow ? c.worstLag - c.lagAtOpen : 1e9;
        worstDrift = std::max(worstDrift, drift);
        if (drift > 1.0) {
            ++behind;
        }
        // With the default 20 s at 25 frames a second, 500 are expected and 485 are enough.
        if (static_cast<double>(c.frames) >= 0.97 * expected && drift <= 1.0) {
            ++atRealTime;
        }
    }
    // Sorted so that the first entry is the minimum and the middle one the median; of 4 clients
    // that is index 2, the upper of the middle two.
    std::sort(counts.begin(), counts.end());
    std::printf(
        "clients=%d failed=%zu not_playing=%zu at_real_time=%zu behind_over_1s=%zu expected_frames=%.0f "
        "min_frames=%zu "
        "median_frames=%zu max_drift_s=%.3f setup_s=%.2f\n",
        o.clients, failed, notPlaying, atRealTime, behind, expected, counts.front(),
        counts[counts.size() / 2], worstDrift, allPlaying);
    for (Client& c : clients) {
        close(c.fd);
    }
    return 0;
}
