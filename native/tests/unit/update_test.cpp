// Updates: minisign signatures made by the minisign program, manifests, and the whole check, download
// and verification against a stand-in update server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "fakes/stand_in_server.h"
#include "fakes/tool_fakes.h"
#include "json/json.h"
#include "platform/linux_shell/updater.h"
#include "support/crypto.h"
#include "update/minisign.h"
#include "update/updater.h"

using namespace larkspur;
using namespace larkspur::update;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is flushed and closed at the end of this statement, so the bytes are on
// disk before the next line reads or signs the file.
void write_file(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Key pairs and signatures made by the minisign program, in a folder of their own.
class Minisign : public ::testing::Test {
protected:
    // The folder name carries the process id so that concurrent test processes get separate
    // folders. Two password-less key pairs, a and b, are made. The bundle is signed with a twice:
    // once by default with trusted comment version:0.2.0, and once in the legacy form (-l) into
    // legacy.minisig.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("minisign-" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (const char* k : {"a", "b"}) run("minisign -G -W -p " + k_pub(k) + " -s " + k_key(k));
        // The explicit length of 26 keeps the bytes after the embedded NUL; without it the string
        // would stop at "the release bytes".
        write_file(dir / "update.tar.gz", std::string("the release bytes\0and more", 26));
        // With no -x, minisign writes the signature beside the file as update.tar.gz.minisig,
        // which is the path the tests read.
        run("minisign -S -s " + k_key("a") + " -m " + (dir / "update.tar.gz").string() + " -t 'version:0.2.0'");
        run("minisign -S -l -s " + k_key("a") + " -m " + (dir / "update.tar.gz").string() + " -x " +
            (dir / "legacy.minisig").string());
    }
    void TearDown() override { fs::remove_all(dir); }
    // Output is discarded and the exit status must be 0. A failed ASSERT here returns only from
    // run, so its caller keeps going while the test is marked failed.
    static void run(const std::string& cmd) { ASSERT_EQ(system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd; }
    std::string k_pub(const char* k) { return (dir / (std::string(k) + ".pub")).string(); }
    std::string k_key(const char* k) { return (dir / (std::string(k) + ".key")).string(); }
    // Base64 of the whole file: the form in which the updater's settings carry the key and the
    // manifest carries the signature.
    std::string b64(const fs::path& p) { return crypto::base64_encode(read_file(p)); }
    fs::path dir;
};

// The entry is keyed by update_target() so it matches this platform. The default signature serves
// tests that never reach verification.
std::string manifest(const std::string& version, const std::string& url, const std::string& sig = "c2ln") {
    return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",)"
           R"("platforms":{")" + platform::linux_shell::update_target() + R"(":{"url":")" + url +
           R"(","signature":")" + sig + R"("}}})";
}

}  // namespace

TEST_F(Minisign, VerifiesWhatTheProgramSignedAndNothingElse) {
    const std::string pub_a = read_file(k_pub("a")), pub_b = read_file(k_pub("b"));
    const std::string data = read_file(dir / "update.tar.gz");
    const std::string sig = read_file(dir / "update.tar.gz.minisig");
    const std::string legacy = read_file(dir / "legacy.minisig");

    // Both the default (prehashed) and the legacy signature must verify the same bytes.
    EXPECT_TRUE(minisign_verify(pub_a, sig, data).ok());
    EXPECT_TRUE(minisign_verify(pub_a, legacy, data).ok());

    std::string tampered = data;
    // Flips the lowest bit of the fourth byte: a one-bit change that every signature form must
    // catch.
    tampered[3] ^= 1;
    // Each case expects the same error text whether verification runs on bytes in memory or on a
    // file descriptor.
    struct Case {
        std::string pub, sig, data, error;
    } cases[] = {
        {pub_a, sig, tampered, "signature verification failed"},
        {pub_a, legacy, tampered, "signature verification failed"},
        {pub_b, sig, data, "the signature was made with a different key"},
        {pub_a, [&] {
             std::string s = sig;
             // 13 is the length of "version:0.2.0". The trusted comment changes without
             // re-signing, so the data signature still holds but the signature over the comment
             // fails.
             s.replace(s.find("version:0.2.0"), 13, "version:9.9.9");
             return s;
         }(),
         data, "trusted comment verification failed"},
        {pub_a, "", data, "invalid minisign signature"},
        {"untrusted comment: x\nnot base64!\n", sig, data, "invalid minisign public key"},
    };
    // The same from a file, read in pieces (prehashed) or mapped (legacy).
    auto from_file = [&](const std::string& pub, const std::string& signature, const std::string& bytes) {
        // Overwrites one shared scratch file for each call; the test closes the descriptor itself
        // after verification.
        write_file(dir / "as-file", bytes);
        const int fd = ::open((dir / "as-file").c_str(), O_RDONLY | O_CLOEXEC);
        auto verdict = minisign_verify_file(pub, signature, fd);
        ::close(fd);
        return verdict;
    };
    EXPECT_TRUE(from_file(pub_a, sig, data).ok());
    EXPECT_TRUE(from_file(pub_a, legacy, data).ok());
    // Each failure is checked through both entry points, so the two paths must keep identical
    // error texts.
    for (const auto& c : cases) {
        auto st = minisign_verify(c.pub, c.sig, c.data);
        ASSERT_FALSE(st.ok()) << c.error;
        EXPECT_EQ(st.error(), c.error);
        auto file_st = from_file(c.pub, c.sig, c.data);
        ASSERT_FALSE(file_st.ok()) << c.error;
        EXPECT_EQ(file_st.error(), c.error);
    }

    // As the updater sees them: Base64 of the files, the configured key.
    const auto offered = *config::SemVer::parse("0.2.0");
    // verify_update takes Base64 forms of the signature and key plus the offered version, and
    // prefixes the minisign error with "the update signature does not verify: ".
    EXPECT_TRUE(verify_update(data, b64(dir / "update.tar.gz.minisig"), b64(k_pub("a")), offered).ok());
    auto bad = verify_update(tampered, b64(dir / "update.tar.gz.minisig"), b64(k_pub("a")), offered);
    EXPECT_EQ(bad.error(), "the update signature does not verify: signature verification failed");
}

TEST(Updater, ManifestOffersOnlyANewerSignedHttpsRelease) {
    const auto current = *config::SemVer::parse("0.1.0");
    const std::string target = platform::linux_shell::update_target();
    auto newer = evaluate_manifest(manifest("0.2.0", "https://example.org/u.tar.gz"), current, target);
    ASSERT_TRUE(newer.ok()) << newer.error();
    ASSERT_TRUE(newer->update);
    EXPECT_EQ(newer->update->url, "https://example.org/u.tar.gz");
    // The meta object reports the offered version, the running version as currentVersion, and the
    // manifest's notes as body.
    EXPECT_EQ(newer->meta.find("version")->as_string(), "0.2.0");
    EXPECT_EQ(newer->meta.find("currentVersion")->as_string(), "0.1.0");
    EXPECT_EQ(newer->meta.find("body")->as_string(), "Fixes");

    // An equal version, an older one and a prerelease of the running version all parse fine but
    // offer nothing; under semver precedence "0.1.0-rc.1" ranks below "0.1.0".
    for (const char* v : {"0.1.0", "0.0.9", "0.1.0-rc.1"}) {
        auto same = evaluate_manifest(manifest(v, "https://example.org/u"), current, target);
        ASSERT_TRUE(same.ok()) << v;
        EXPECT_FALSE(same->update) << v;
    }
    // These calls pass no HttpOptions, so a loopback http address is refused here just like a
    // remote one.
    struct Bad {
        std::string text, error;
    } bad[] = {
        {manifest("0.2.0", "http://example.org/u"), "the update manifest's download address is not an https URL"},
        {manifest("0.2.0", "http://127.0.0.1:1/u"), "the update manifest's download address is not an https URL"},
        {R"({"version":"0.2.0","platforms":{}})", "the update manifest has no entry for " + target},
        {R"({"version":"two"})", "the update manifest has an invalid version: two"},
        {R"([1])", "the update manifest is not a JSON object"},
    };
    for (const auto& b : bad) {
        auto r = evaluate_manifest(b.text, current, target);
        ASSERT_FALSE(r.ok()) << b.text;
        EXPECT_EQ(r.error(), b.error);
    }
}

TEST_F(Minisign, CheckDownloadVerifyThenThisPlatformRefusesToInstall) {
    const std::string bundle = read_file(dir / "update.tar.gz");
    const std::string sig = b64(dir / "update.tar.gz.minisig");
    fakes::StandInServer s;
    s.script({200, manifest("0.2.0", s.url("/u.tar.gz"), sig)});
    s.script({200, bundle, {{"Content-Type", "application/gzip"}}});
    s.script({200, manifest("0.2.0", s.url("/u.tar.gz"), sig)});
    // The first 20 bytes plus six "!" keep the 26-byte length but change the content, so only the
    // signature can notice.
    s.script({200, bundle.substr(0, 20) + "!!!!!!", {{"Content-Type", "application/gzip"}}});
    s.script({404, "{}"});

    net::HttpOptions http = update::updater_http_options();
    http.allow_loopback_http = true;
    platform::linux_shell::Updater u({{s.url("/latest.json")}, b64(k_pub("a"))}, *config::SemVer::parse("0.1.0"), http);

    // The extra headers given to check go out on the manifest request, as the header check on the
    // first request confirms.
    auto meta = u.check({{"X-Requested-By", "banner"}});
    ASSERT_TRUE(meta.ok()) << meta.error();
    // rid is the id of the pending update that download_and_install takes; the first check here
    // yields 1.
    EXPECT_EQ(meta->find("rid")->as_int(), 1);
    EXPECT_EQ(meta->find("version")->as_string(), "0.2.0");
    EXPECT_EQ(s.requests().at(0).target, "/latest.json");
    EXPECT_EQ(s.requests().at(0).header("X-Requested-By"), "banner");

    std::vector<std::string> events;
    int64_t received = 0;
    // Progress events are only summed by chunk length; every other event is kept in compact JSON,
    // so the list shows just the Started and Finished events.
    auto st = u.download_and_install(1, [&](const json::Value& ev) {
        const std::string name = ev.find("event")->as_string();
        if (name == "Progress") received += ev.find("data")->find("chunkLength")->as_int();
        else events.push_back(json::write_compact(ev));
    });
    // This platform verifies the download but cannot install it. The error says the verified file
    // was discarded.
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(),
              "Installing updates is not supported on this platform: there is no application bundle to replace "
              "(the downloaded update 0.2.0 was verified and discarded)");
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"({"event":"Started","data":{"contentLength":)" + std::to_string(bundle.size()) + "}}",
                          R"({"event":"Finished"})"}));
    // The summed chunk lengths must equal the whole bundle, with no byte missed or counted twice.
    EXPECT_EQ(received, int64_t(bundle.size()));

    // A bundle changed on the way fails its signature; a missing manifest is named by its status.
    auto again = u.check({});
    ASSERT_TRUE(again.ok()) << again.error();
    // Uses the rid from the second check, which points at the fourth scripted answer, the altered
    // bundle.
    auto tampered = u.download_and_install(again->find("rid")->as_int(), {});
    EXPECT_EQ(tampered.error(), "the update signature does not verify: signature verification failed");
    auto gone = u.check({});
    EXPECT_EQ(gone.error(), "request to " + s.url("/latest.json") + " failed with HTTP status 404");
    // An unknown id fails without a request, which the final count of five confirms.
    EXPECT_EQ(u.download_and_install(99, {}).error(), "no pending update with this id; check for updates first");

    // Without the loopback allowance the same updater fetches nothing from here.
    platform::linux_shell::Updater strict({{s.url("/latest.json")}, b64(k_pub("a"))}, *config::SemVer::parse("0.1.0"));
    // Default options carry no loopback allowance, so the request is refused before any
    // connection; the count stays at the five scripted answers.
    EXPECT_EQ(strict.check({}).error(), "only https addresses are fetched: " + s.url("/latest.json"));
    EXPECT_EQ(s.requests().size(), 5u);
}

TEST_F(Minisign, AnOlderReleaseOfferedAsANewerVersionIsRefused) {
    // Validly signed, but its trusted comment names the version it was released as.
    const fs::path old_bundle = dir / "old.tar.gz";
    write_file(old_bundle, "the bytes of 0.1.5");
    const auto pub = b64(k_pub("a"));
    // The same message is expected whenever the trusted comment lacks a "version:" token.
    const std::string unnamed =
        "the update signature does not verify: its trusted comment names no version (version:X.Y.Z)";
    struct Case {
        const char* offered;
        std::string comment;  // empty: minisign's own (a timestamp and the file name)
        std::string error;    // empty: verifies
    } cases[] = {
        {"0.2.0", "version:0.1.5", "the update signature is for version 0.1.5, not for the offered 0.2.0"},
        {"0.1.5", "version:0.1.5", ""},
        {"0.1.5", "larkspur-automation version:0.1.5 linux", ""},
        {"0.2.0", "", unnamed},
        {"0.2.0", "larkspur 0.1.5", unnamed},
        {"0.2.0", "larkspur-automation update", unnamed},
        {"0.2.0", "version:two", "the update signature names an invalid version: version:two"},
    };
    // Each case re-signs the bundle and overwrites old.tar.gz.minisig, so each verification sees
    // only its own comment. The cases show that "version:0.1.5" may sit among other words, while a
    // bare "0.1.5" names no version.
    for (const auto& c : cases) {
        run("minisign -S -s " + k_key("a") + " -m " + old_bundle.string() +
            (c.comment.empty() ? "" : " -t '" + c.comment + "'"));
        auto st = verify_update(read_file(old_bundle), b64(dir / "old.tar.gz.minisig"), pub,
                                *config::SemVer::parse(c.offered));
        EXPECT_EQ(st.ok() ? "" : st.error(), c.error) << c.comment;
    }

    // Through the updater: the download verifies and is still refused.
    run("minisign -S -s " + k_key("a") + " -m " + old_bundle.string() + " -t 'version:0.1.5'");
    fakes::StandInServer s;
    s.script({200, manifest("0.2.0", s.url("/u.tar.gz"), b64(dir / "old.tar.gz.minisig"))});
    s.script({200, read_file(old_bundle), {{"Content-Type", "application/gzip"}}});
    net::HttpOptions http = update::updater_http_options();
    http.allow_loopback_http = true;
    platform::linux_shell::Updater u({{s.url("/latest.json")}, pub}, *config::SemVer::parse("0.1.0"), http);
    auto meta = u.check({});
    ASSERT_TRUE(meta.ok()) << meta.error();
    // The download and its signature are valid, yet the version named in the trusted comment does
    // not match the offered 0.2.0.
    EXPECT_EQ(u.download_and_install(meta->find("rid")->as_int(), {}).error(),
              "the update signature is for version 0.1.5, not for the offered 0.2.0");
}

namespace {

// Takes one connection, sends the first byte of an answer, then nothing more until it is destroyed.
class StallingServer {
public:
    // Binding with port 0 lets the system pick a free port, which getsockname then reads back for
    // url().
    StallingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Accepts only one connection and sends one byte, so the client sees an answer begin that
        // never completes.
        thread_ = std::thread([this] {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            (void)!::send(c, "H", 1, MSG_NOSIGNAL);
            // Holds the connection open until the destructor sets the promise.
            released_.get_future().wait();
            ::close(c);
        });
    }
    ~StallingServer() {
        // Releasing first lets a thread past accept close its connection. The join comes before
        // close(fd_), so the thread never touches a closed descriptor.
        released_.set_value();
        ::shutdown(fd_, SHUT_RDWR);  // an accept still waiting returns
        thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::promise<void> released_;
    std::thread thread_;
};

}  // namespace

TEST(Updater, TheCheckEndsAgainstAStalledOrOversizedManifest) {
    net::HttpOptions http = update::updater_http_options();
    http.allow_loopback_http = true;
    http.total_timeout = std::chrono::milliseconds(500);  // the check's whole limit, shortened for the test
    StallingServer stalled;
    // The key never matters here, because neither check gets far enough to verify anything.
    platform::linux_shell::Updater u({{stalled.url("/latest.json")}, "a2V5"}, *config::SemVer::parse("0.1.0"), http);
    auto r = u.check({});
    ASSERT_FALSE(r.ok());
    // rfind with position 0 tests that the error starts with the request prefix.
    EXPECT_EQ(r.error().rfind("request to " + stalled.url("/latest.json") + " failed: ", 0), 0u) << r.error();
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();

    fakes::StandInServer s;
    // One byte past the manifest cap is enough for the check to fail without the manifest being
    // parsed.
    s.script({200, std::string(update::kManifestLimit + 1, ' ')});
    net::HttpOptions loopback = update::updater_http_options();
    loopback.allow_loopback_http = true;
    platform::linux_shell::Updater capped({{s.url("/latest.json")}, "a2V5"}, *config::SemVer::parse("0.1.0"), loopback);
    EXPECT_EQ(capped.check({}).error(), "request to " + s.url("/latest.json") + " failed: the answer is larger than 1 MiB");
}

namespace {

// A release server that sends the bundle from its file in pieces, as a real one does, so that nothing of
// its size is held here: the manifest at /latest.json, the bundle anywhere else, with or without its length.
class StreamingReleaseServer {
public:
    StreamingReleaseServer(fs::path bundle, bool announce_length) : bundle_(std::move(bundle)), announce_(announce_length) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Serves connections one after another until accept fails after shutdown in the
        // destructor.
        thread_ = std::thread([this] {
            for (;;) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                serve(c);
                ::close(c);
            }
        });
    }
    ~StreamingReleaseServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Set after construction while the thread is already listening, so it must be filled before
    // the first request is sent.
    std::string manifest_text;

private:
    // Reads only until the blank line that ends the headers and looks only at the request line; a
    // client that closes early ends the reply quietly.
    void serve(int c) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, size_t(n));
        }
        auto send_all = [&](std::string_view bytes) {
            while (!bytes.empty()) {
                ssize_t n = ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (n <= 0) return false;
                bytes.remove_prefix(size_t(n));
            }
            return true;
        };
        // rfind with position 0 is a starts-with test: only GET /latest.json gets the manifest,
        // and any other target gets the bundle.
        if (head.rfind("GET /latest.json ", 0) == 0) {
            send_all("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(manifest_text.size()) + "\r\n\r\n" + manifest_text);
            return;
        }
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/gzip\r\nConnection: close\r\n";
        // With the length announced, the client can refuse an oversized bundle up front; without
        // it, the client has to count bytes as they arrive.
        if (announce_) reply += "Content-Length: " + std::to_string(fs::file_size(bundle_)) + "\r\n";
        if (!send_all(reply + "\r\n")) return;
        std::ifstream in(bundle_, std::ios::binary);
        // The bundle goes out in 1 MiB pieces, so the server side holds at most one piece at a
        // time.
        std::vector<char> piece(size_t(1) << 20);
        // The gcount check sends the last partial piece, where read fails at end of file but has
        // still filled part of the buffer.
        while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0)
            if (!send_all(std::string_view(piece.data(), size_t(in.gcount())))) return;
    }

    fs::path bundle_;
    bool announce_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// This process's resident memory, from /proc.
size_t resident_bytes() {
    // The second field of statm is the resident page count, turned into bytes by the page size.
    std::ifstream in("/proc/self/statm");
    size_t pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

}  // namespace

TEST_F(Minisign, ALargeBundleGoesToAFileAndOnePastTheLimitIsStopped) {
    // A 160 MiB bundle, far more than the 32 MiB memory growth the test allows.
    constexpr size_t kBundle = size_t(160) << 20;
    const fs::path bundle = dir / "large.tar.gz";
    {
        std::ofstream out(bundle, std::ios::binary);
        std::string block(size_t(1) << 20, '\0');
        for (size_t i = 0; i < kBundle / block.size(); ++i) {
            // Marks the first byte of every 4 KiB page with a value built from the block and page
            // index, so blocks differ from one another; char wraps the value modulo 256.
            for (size_t j = 0; j < block.size(); j += 4096) block[j] = char(i + j / 4096);
            out.write(block.data(), std::streamsize(block.size()));
        }
    }
    run("minisign -S -s " + k_key("a") + " -m " + bundle.string() + " -t 'version:0.2.0'");
    const std::string sig = b64(dir / "large.tar.gz.minisig");
    larkspur::testing::ScopedEnv env;
    // Points the cache at the test folder, so the download file lands under dir/cache and the
    // emptiness check below inspects it.
    env.set("XDG_CACHE_HOME", (dir / "cache").string());
    net::HttpOptions http = update::updater_http_options();
    http.allow_loopback_http = true;

    struct Case {
        const char* name;
        bool announce_length;
        size_t limit;
        std::string error;
        // 17 MiB allows some data to arrive past the 16 MiB limit before the stop takes effect.
        size_t most_received;  // at most this much arrives before the download ends
    } cases[] = {
        {"within the limit", true, kDownloadLimit,
         "Installing updates is not supported on this platform: there is no application bundle to replace "
         "(the downloaded update 0.2.0 was verified and discarded)",
         kBundle},
        {"announced past the limit", true, size_t(16) << 20,
         "the update is larger than 16 MiB; its download was stopped", size_t(17) << 20},
        {"past the limit unannounced", false, size_t(16) << 20,
         "the update is larger than 16 MiB; its download was stopped", size_t(17) << 20},
    };
    for (const auto& c : cases) {
        StreamingReleaseServer s(bundle, c.announce_length);
        s.manifest_text = manifest("0.2.0", s.url("/u.tar.gz"), sig);
        // The general updater, built with this platform's target, the refuse_install step and an
        // explicit download limit in place of the defaults.
        update::Updater u({{s.url("/latest.json")}, b64(k_pub("a"))}, *config::SemVer::parse("0.1.0"),
                          {platform::linux_shell::update_target(), platform::linux_shell::refuse_install}, http, c.limit);
        auto meta = u.check({});
        ASSERT_TRUE(meta.ok()) << meta.error();
        const size_t before = resident_bytes();
        // most starts at the baseline, so the difference below can never underflow.
        size_t most = before, received = 0, events = 0;
        auto st = u.download_and_install(meta->find("rid")->as_int(), [&](const json::Value& ev) {
            if (ev.find("event")->as_string() != "Progress") return;
            received += size_t(ev.find("data")->find("chunkLength")->as_int());
            // Samples resident memory only on every 64th Progress event, which keeps the /proc
            // reads few.
            if (++events % 64 == 0) most = std::max(most, resident_bytes());
        });
        most = std::max(most, resident_bytes());
        EXPECT_EQ(st.ok() ? "" : st.error(), c.error) << c.name;
        EXPECT_LE(received, c.most_received) << c.name;
        // The bundle never sits in memory: a small part of its size at most.
        EXPECT_LT(most - before, size_t(32) << 20) << c.name;
        // Nothing of it is left on disk either.
        EXPECT_TRUE(fs::is_empty(dir / "cache" / "com.larkspur.automation" / "updates")) << c.name;
    }
    // An invalid descriptor fails before any signature work, with the system's bad-descriptor text
    // and error number 9.
    EXPECT_EQ(update::verify_update_file(-1, sig, b64(k_pub("a")), *config::SemVer::parse("0.2.0")).error(),
              "the update signature does not verify: Bad file descriptor (os error 9)");
}
