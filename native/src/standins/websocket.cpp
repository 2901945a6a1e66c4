#include "standins/websocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "support/crypto.h"
#include "text/os_error.h"
#include "text/unicode.h"

namespace larkspur::standins {
namespace {

// The fixed text the WebSocket protocol appends to the client's key: the server's
// Sec-WebSocket-Accept must equal base64(SHA-1(key + this)).
constexpr const char* kAcceptSuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kMaxHead = 16 * 1024;
// The cap for an HTTP body, and both for one frame's payload and a joined message.
constexpr uint64_t kMaxMessage = 256ull * 1024 * 1024;

std::string sha1(std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // For SHA-1, n comes back as 20 and the raw digest bytes are returned, not hex.
    EVP_Digest(data.data(), data.size(), out, &n, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<char*>(out), n);
}

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE;
        // partial sends loop until every byte is out.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(text::os_error_text(errno));
        }
        bytes.remove_prefix(size_t(n));
    }
    return ok_status();
}

std::string header_value(std::string_view head, std::string_view name) {
    // Lowering both sides makes the name case-insensitive. The leading CRLF means only a name at
    // the start of a header line matches, never the status line. The value is cut from the
    // original head, whose offsets are unchanged by ASCII lowering. A header that is present but
    // empty looks absent.
    const std::string lower_head = text::to_ascii_lower(head);
    const std::string key = "\r\n" + text::to_ascii_lower(name) + ":";
    const size_t at = lower_head.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    // read_head keeps the last header's CRLF, so a line end is always found.
    const size_t end = head.find("\r\n", from);
    return std::string(text::trim(head.substr(from, end - from)));
}

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Appends what the socket has next; false when the other end has closed it.
Result<bool> read_some(int fd, std::string& buffer, Deadline until) {
    char chunk[16 * 1024];
    for (;;) {
        // -1 makes poll wait with no limit when there is no deadline. The time left is recomputed
        // on each pass, so retries after EINTR never stretch the deadline.
        int wait = -1;
        if (until) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return err("the browser did not answer in time");
            wait = int(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return err(text::os_error_text(errno));
        // A poll timeout loops back, where the time left is now zero or less and the timeout error
        // is returned.
        if (ready == 0) continue;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return err(text::os_error_text(errno));
        // recv returning 0 is the peer's orderly close.
        if (got == 0) return false;
        buffer.append(chunk, size_t(got));
        return true;
    }
}

// At least n bytes in the buffer.
Status fill(int fd, std::string& buffer, size_t n, Deadline until) {
    while (buffer.size() < n) {
        // Errors pass through TRY; a close before n bytes arrive becomes an error of its own.
        if (!TRY(read_some(fd, buffer, until))) return err("the browser closed the connection");
    }
    return ok_status();
}

// A connected socket to 127.0.0.1:port, closed with the holder.
class Socket {
public:
    static Result<Socket> connect(uint16_t port) {
        // SOCK_CLOEXEC keeps the socket out of programs this process starts.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return err(text::os_error_text(errno));
        // Wrapped before connecting so a failed connect still closes the descriptor.
        Socket s(fd);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return err(text::os_error_text(errno));
        return s;
    }
    Socket(Socket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    // Only move construction is allowed; the moved-from holder keeps -1, so the descriptor is
    // closed once.
    Socket& operator=(Socket&&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    explicit Socket(int fd) : fd_(fd) {}
    int fd_;
};

// The head of an answer (status line and headers, ending in one CRLF), taken off the front of the buffer.
Result<std::string> read_head(int fd, std::string& buffer, Deadline until, const char* too_long) {
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        // The cap is checked on each pass, and asking for size+1 bytes reads at least one more
        // chunk.
        if (buffer.size() > kMaxHead) return err(too_long);
        TRY(fill(fd, buffer, buffer.size() + 1, until));
    }
    // The head keeps the last header's CRLF and the blank line is dropped: "HTTP/1.1 200 OK\r\nA:
    // b\r\n\r\nxyz" gives a head ending "b\r\n" and leaves "xyz" in the buffer.
    std::string head = buffer.substr(0, end + 2);
    buffer.erase(0, end + 4);
    return head;
}

}  // namespace

Result<HttpAnswer> loopback_get(uint16_t port, const std::string& path, std::chrono::milliseconds limit) {
    // One deadline covers reading the head and the body; connect and send are not limited by it.
    const auto until = std::chrono::steady_clock::now() + limit;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    auto failed = [&](const std::string& why) { return err("request to " + url + " failed: " + why); };
    auto socket = Socket::connect(port);
    if (!socket) return failed(socket.error());
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    if (auto sent = write_all(socket->fd(), request); !sent) return failed(sent.error());
    std::string buffer;
    auto head = read_head(socket->fd(), buffer, until, "the answer's head is too long");
    if (!head) return failed(head.error());
    HttpAnswer answer;
    // "HTTP/1.x " plus a three-digit status is 12 characters; atoi reads the status from offset 9.
    if (!head->starts_with("HTTP/1.") || head->size() < 12) return failed("the answer is not HTTP");
    answer.status = std::atoi(head->c_str() + 9);
    if (!header_value(*head, "Transfer-Encoding").empty()) return failed("the answer has a transfer coding");
    const std::string length = header_value(*head, "Content-Length");
    if (!length.empty()) {
        const uint64_t n = std::strtoull(length.c_str(), nullptr, 10);
        if (n > kMaxMessage) return failed("the answer is too long");
        if (auto got = fill(socket->fd(), buffer, size_t(n), until); !got) return failed(got.error());
        // Bytes beyond Content-Length that came in the same read are dropped.
        buffer.resize(size_t(n));
    } else {
        // With no length the body runs until the server closes the connection.
        for (;;) {
            if (buffer.size() > kMaxMessage) return failed("the answer is too long");
            auto more = read_some(socket->fd(), buffer, until);
            if (!more) return failed(more.error());
            if (!*more) break;
        }
    }
    answer.body = std::move(buffer);
    return answer;
}

WebSocket::~WebSocket() {
    if (fd_ >= 0) ::close(fd_);
}

Status WebSocket::fill(size_t n, std::optional<std::chrono::steady_clock::time_point> until) {
    return larkspur::standins::fill(fd_, buffer_, n, until);
}

Result<WebSocket> WebSocket::connect(uint16_t port, const std::string& path, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    auto socket = TRY(Socket::connect(port));
    const int fd = socket.fd();
    // The descriptor moves into ws before any later step can fail, so every error return below
    // closes it through ws's destructor.
    WebSocket ws(socket.release());
    // The key is 16 random bytes in base64, as the handshake requires.
    const std::string key = crypto::base64_encode(TRY(crypto::random_bytes(16)));
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                                "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    TRY(write_all(fd, request));
    // Frames the browser sends right after the handshake stay in ws.buffer_ for receive_text.
    const std::string head = TRY(read_head(fd, ws.buffer_, until, "the browser's answer to the upgrade is too long"));
    if (!head.starts_with("HTTP/1.1 101"))
        return err("the browser refused the connection: " + head.substr(0, head.find("\r\n")));
    if (header_value(head, "Sec-WebSocket-Accept") != crypto::base64_encode(sha1(key + kAcceptSuffix)))
        return err("the browser's answer to the upgrade does not match the request");
    return ws;
}

Status WebSocket::send_frame(uint8_t opcode, std::string_view payload) {
    std::string frame;
    // FIN is set: every message goes out as one unfragmented frame.
    frame += char(0x80 | opcode);
    const uint64_t n = payload.size();
    // The mask bit 0x80 is set because client frames must be masked. Lengths under 126 fit in the
    // second byte; up to 65535 follow as 126 plus two big-endian bytes; larger ones as 127 plus
    // eight. For 300 bytes that is 0xFE, 0x01, 0x2C.
    if (n < 126) {
        frame += char(0x80 | n);
    } else if (n < 65536) {
        frame += char(0x80 | 126);
        frame += char(n >> 8);
        frame += char(n & 0xff);
    } else {
        frame += char(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) frame += char((n >> shift) & 0xff);
    }
    const std::string mask = TRY(crypto::random_bytes(4));
    frame += mask;
    const size_t from = frame.size();
    frame += payload;
    // Each payload byte is XORed with mask byte i % 4.
    for (size_t i = 0; i < n; ++i) frame[from + i] = char(frame[from + i] ^ mask[i % 4]);
    return write_all(fd_, frame);
}

Status WebSocket::send_text(std::string_view message) { return send_frame(0x1, message); }

Result<std::string> WebSocket::receive_text() {
    std::string message;
    for (;;) {
        // No deadline: waits as long as it takes for the next frame.
        TRY(fill(2, std::nullopt));
        const uint8_t b0 = uint8_t(buffer_[0]), b1 = uint8_t(buffer_[1]);
        const bool fin = b0 & 0x80;
        const uint8_t opcode = b0 & 0x0f;
        uint64_t n = b1 & 0x7f;
        size_t at = 2;
        if (n == 126 || n == 127) {
            const size_t extra = n == 126 ? 2 : 8;
            TRY(fill(at + extra, std::nullopt));
            n = 0;
            // The extended length is read big-endian.
            for (size_t i = 0; i < extra; ++i) n = (n << 8) | uint8_t(buffer_[at + i]);
            at += extra;
        }
        // Checked before fill, so a huge announced length is refused instead of waited for.
        if (n > kMaxMessage) return err("the browser's message is too long");
        const bool masked = b1 & 0x80;
        const size_t key_at = at;
        if (masked) at += 4;
        TRY(fill(at + n, std::nullopt));
        std::string payload = buffer_.substr(at, size_t(n));
        if (masked)
            for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(payload[i] ^ buffer_[key_at + i % 4]);
        // Only this frame is removed; any following frames stay buffered.
        buffer_.erase(0, at + size_t(n));
        if (opcode == 0x8) return err("the browser closed the connection");
        // A ping is answered with a pong carrying the same payload, then reading goes on.
        if (opcode == 0x9) {
            TRY(send_frame(0xA, payload));
            continue;
        }
        if (opcode == 0xA) continue;
        // Text and continuation frames are joined until one with FIN set; the joined size is
        // capped as well.
        if (opcode == 0x1 || opcode == 0x0) {
            message += payload;
            if (message.size() > kMaxMessage) return err("the browser's message is too long");
            if (fin) return message;
            continue;
        }
        return err("the browser sent a frame this client does not read");
    }
}

}  // namespace larkspur::standins
