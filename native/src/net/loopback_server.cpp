#include "net/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <vector>

#include "text/os_error.h"
#include "text/unicode.h"

namespace larkspur::net {

namespace {

using Clock = std::chrono::steady_clock;

// How long a connection that sent more than we read is drained after the reply, so that closing it does
// not reset the connection before the client has read the reply.
constexpr std::chrono::milliseconds kDrain{1000};
// Pause after an accept failure for lack of resources, instead of spinning on it.
constexpr std::chrono::milliseconds kAcceptPause{50};

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The end of the head (after its blank line), if it has arrived; lines may end in CRLF or LF alone.
std::optional<size_t> head_end(std::string_view buf) {
    size_t best = std::string_view::npos;
    if (auto p = buf.find("\r\n\r\n"); p != std::string_view::npos) best = p + 4;
    if (auto p = buf.find("\n\n"); p != std::string_view::npos && p + 2 < best) best = p + 2;
    if (best == std::string_view::npos) return std::nullopt;
    return best;
}

// Fills the request line and headers from the complete lines of head.
void parse_head(std::string_view head, ServerRequest& r) {
    bool first = true;
    while (true) {
        auto nl = head.find('\n');
        if (nl == std::string_view::npos) break;  // an unfinished line is not parsed
        std::string_view line = head.substr(0, nl);
        head.remove_prefix(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            auto words = text::split_white_space(line);
            if (words.size() > 0) r.method = words[0];
            if (words.size() > 1) r.target = words[1];
            if (words.size() > 2) r.version = words[2];
            continue;
        }
        if (line.empty()) break;
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        r.headers.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                               std::string(trim_blanks(line.substr(colon + 1))));
    }
}

std::optional<size_t> parse_length(const std::string& v) {
    if (v.empty() || v.size() > 18) return std::nullopt;
    size_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + size_t(c - '0');
    }
    return n;
}

struct Conn {
    Conn(int f, Clock::time_point d) : fd(f), deadline(d) {}
    int fd;
    enum { reading, writing, draining } state = reading;
    Clock::time_point deadline;
    std::string in;
    std::optional<size_t> head_len;  // once the head has ended
    size_t body_len = 0;
    std::string out;
    size_t sent = 0;
    bool whole = false;  // everything the client meant to send was read
};

}  // namespace

LoopbackServer::LoopbackServer(int listen_fd, int wake_fd, uint16_t port, ServerOptions options)
    : listen_fd_(listen_fd), wake_fd_(wake_fd), port_(port), options_(std::move(options)) {}

LoopbackServer::~LoopbackServer() {
    ::close(listen_fd_);
    ::close(wake_fd_);
}

Result<std::unique_ptr<LoopbackServer>> LoopbackServer::bind(uint16_t port, ServerOptions options) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return err(text::os_error_text(errno));
    // A restart may bind while old connections sit in TIME_WAIT; a second live listener still may not.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
        int e = errno;
        ::close(fd);
        return err(text::os_error_text(e));
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        int e = errno;
        ::close(fd);
        return err(text::os_error_text(e));
    }
    return std::unique_ptr<LoopbackServer>(new LoopbackServer(fd, wake, ntohs(addr.sin_port), std::move(options)));
}

void LoopbackServer::stop() {
    stopping_.store(true);
    uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
}

namespace {

// One serve() call's connections, each in one of three stages: its request being read, its reply being
// written, or what the client still sends being drained before the close. The list is in the order they
// were accepted, oldest first.
class Connections {
public:
    using It = std::list<Conn>::iterator;

    Connections(const ServerOptions& options, const ServerHandler& handler) : options_(options), handler_(handler) {}

    bool empty() const { return conns_.empty(); }
    size_t size() const { return conns_.size(); }
    std::list<Conn>& list() { return conns_; }

    void add(int fd) { conns_.emplace_back(fd, Clock::now() + options_.read_timeout); }
    It close(It it) {
        ::close(it->fd);
        return conns_.erase(it);
    }

    // Ending: replies already given are still sent, everything else is dropped.
    void drop_all_but_replies() {
        for (auto it = conns_.begin(); it != conns_.end();) it = it->state == Conn::writing ? std::next(it) : close(it);
    }

    // A request that ran out of time is answered as it stands; any other stage simply ends.
    void time_out(Clock::time_point now) {
        for (auto it = conns_.begin(); it != conns_.end();) {
            if (now < it->deadline) ++it;
            else if (it->state == Conn::reading && answer(*it, RequestEnd::timed_out)) ++it;
            else it = close(it);
        }
    }

    Clock::time_point next_deadline() const {
        Clock::time_point at = Clock::time_point::max();
        for (const auto& c : conns_) at = std::min(at, c.deadline);
        return at;
    }

    // Makes room for a newer connection: the oldest one that is only being drained, else the oldest still
    // being read (idle or slow). A reply being sent is never cut.
    It droppable() {
        auto found = conns_.end();
        for (auto it = conns_.begin(); it != conns_.end(); ++it) {
            if (it->state == Conn::draining) return it;
            if (it->state == Conn::reading && found == conns_.end()) found = it;
        }
        return found;
    }
    bool drop_oldest_idle() {
        auto it = droppable();
        if (it == conns_.end()) return false;
        close(it);
        return true;
    }

    // The connection is ready: the step of its stage. Answers the next one.
    It step(It it) {
        switch (it->state) {
            case Conn::writing: return write(it);
            case Conn::draining: return drain(it);
            case Conn::reading: break;
        }
        return read(it);
    }

private:
    // Reading: what arrived so far, until the request is whole, too large, malformed or cut short.
    It read(It it) {
        Conn& c = *it;
        char buf[16384];
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return std::next(it);
        if (n <= 0) {
            // The client is gone or done sending; what it sent (perhaps nothing) is the request.
            return answer(c, n == 0 ? RequestEnd::closed : RequestEnd::broken) ? std::next(it) : close(it);
        }
        c.in.append(buf, size_t(n));
        if (auto end = examine(c)) return answer(c, *end) ? std::next(it) : close(it);
        return std::next(it);
    }

    // Writing: as much of the reply as the socket takes.
    It write(It it) {
        Conn& c = *it;
        ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return std::next(it);
        if (n < 0) return close(it);
        if ((c.sent += size_t(n)) < c.out.size()) return std::next(it);
        // After the reply: close at once when nothing more is coming, else stop writing and drain a little.
        if (c.whole) return close(it);
        ::shutdown(c.fd, SHUT_WR);
        c.state = Conn::draining;
        c.deadline = Clock::now() + kDrain;
        return std::next(it);
    }

    // Draining: read and dropped until the client closes or the drain time ends.
    It drain(It it) {
        char buf[16384];
        ssize_t n = ::recv(it->fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return std::next(it);
        return n <= 0 ? close(it) : std::next(it);
    }

    // Looks at what has arrived: how reading ends, or none while more is to come.
    std::optional<RequestEnd> examine(Conn& c) const {
        if (!c.head_len) {
            auto end = head_end(c.in);
            if (!end || *end > options_.max_head_bytes) {
                if (c.in.size() >= options_.max_head_bytes || (end && *end > options_.max_head_bytes))
                    return RequestEnd::too_large;
                return std::nullopt;
            }
            c.head_len = *end;
            ServerRequest head;
            parse_head(std::string_view(c.in).substr(0, *end), head);
            if (head.header("Transfer-Encoding")) return RequestEnd::malformed;
            if (auto cl = head.header("Content-Length")) {
                auto n = parse_length(*cl);
                if (!n) return RequestEnd::malformed;
                if (*n > options_.max_body_bytes) return RequestEnd::too_large;
                c.body_len = *n;
            }
        }
        if (c.in.size() >= *c.head_len + c.body_len) return RequestEnd::complete;
        return std::nullopt;
    }

    // Hands what was read to the handler; its reply (if any) goes out next. False: close without one.
    bool answer(Conn& c, RequestEnd end) {
        ServerRequest r;
        r.end = end;
        r.raw = c.in.substr(0, c.head_len ? *c.head_len + c.body_len : options_.max_head_bytes);
        if (end == RequestEnd::complete) r.body = c.in.substr(*c.head_len, c.body_len);
        parse_head(std::string_view(r.raw).substr(0, c.head_len.value_or(r.raw.size())), r);
        c.whole = end == RequestEnd::complete || end == RequestEnd::closed || end == RequestEnd::broken;
        std::optional<std::string> reply;
        try {
            reply = handler_(r);
        } catch (...) {
            reply.reset();
        }
        c.in.clear();
        if (!reply || reply->empty()) return false;
        c.out = std::move(*reply);
        c.state = Conn::writing;
        c.deadline = Clock::now() + options_.write_timeout;
        return true;
    }

    const ServerOptions& options_;
    const ServerHandler& handler_;
    std::list<Conn> conns_;
};

bool is_passing_accept_error(int e) {
    // That client is gone; the next one may be fine.
    return e == EINTR || e == ECONNABORTED || e == EPROTO || e == ENETDOWN || e == ENOPROTOOPT || e == EHOSTDOWN ||
           e == ENONET || e == EHOSTUNREACH || e == ENETUNREACH;
}

}  // namespace

ServeOutcome LoopbackServer::serve(const ServerHandler& handler, std::optional<std::chrono::milliseconds> wait) {
    std::optional<Clock::time_point> deadline;
    if (wait) deadline = Clock::now() + *wait;
    Connections conns(options_, handler);
    std::optional<ServeOutcome> ending;
    Clock::time_point accept_paused_until{};

    // New connections. At the limit the oldest idle connection makes way, so that no number of silent
    // clients keeps a new one waiting in the queue. At most a limit's worth per round: a connection
    // accepted now is read in the next round before it can be the oldest.
    auto accept_ready = [&] {
        for (size_t taken = 0; taken < options_.max_connections; ++taken) {
            if (conns.size() >= options_.max_connections && conns.droppable() == conns.list().end()) break;
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                if (conns.size() >= options_.max_connections) conns.drop_oldest_idle();
                conns.add(fd);
                continue;
            }
            int e = errno;
            if (e == EAGAIN || e == EWOULDBLOCK) break;
            // Out of descriptors: an idle connection gives its own back.
            if ((e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) && conns.drop_oldest_idle()) continue;
            if (is_passing_accept_error(e)) continue;
            if (options_.stop_on_accept_error) ending = ServeOutcome{ServeOutcome::failed, text::os_error_text(e)};
            else accept_paused_until = Clock::now() + kAcceptPause;
            break;
        }
    };

    while (true) {
        auto now = Clock::now();
        if (!ending && stopping_.load()) ending = ServeOutcome{ServeOutcome::stopped, {}};
        if (!ending && deadline && now >= *deadline) ending = ServeOutcome{ServeOutcome::deadline, {}};
        if (ending) {
            conns.drop_all_but_replies();
            if (conns.empty()) return *ending;
        }
        conns.time_out(now);

        // Waiting: for the wake-up, the listener (while it may take more) and each connection's stage.
        std::vector<pollfd> fds;
        fds.push_back({wake_fd_, POLLIN, 0});
        const bool accepting = !ending && now >= accept_paused_until &&
                               (conns.size() < options_.max_connections || conns.droppable() != conns.list().end());
        fds.push_back({accepting ? listen_fd_ : -1, POLLIN, 0});
        for (auto& c : conns.list()) fds.push_back({c.fd, short(c.state == Conn::writing ? POLLOUT : POLLIN), 0});
        Clock::time_point wake_at = conns.next_deadline();
        if (deadline && !ending) wake_at = std::min(wake_at, *deadline);
        if (!ending && now < accept_paused_until) wake_at = std::min(wake_at, accept_paused_until);
        int timeout = -1;
        if (wake_at != Clock::time_point::max()) {
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake_at - Clock::now()).count();
            timeout = int(std::clamp<long long>(ms, 0, 60'000));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return ServeOutcome{ServeOutcome::failed, text::os_error_text(errno)};
        if (fds[0].revents) {
            uint64_t n;
            (void)!::read(wake_fd_, &n, sizeof n);
        }

        // Connections first (their pollfd order matches the list), then new ones.
        size_t k = 2;
        for (auto it = conns.list().begin(); it != conns.list().end(); ++k)
            it = fds[k].revents ? conns.step(it) : std::next(it);
        if (accepting && fds[1].revents) accept_ready();
    }
}

std::string http_reply(int status, std::string_view reason, const HttpHeaders& headers, std::string_view body) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

}  // namespace larkspur::net
