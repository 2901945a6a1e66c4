/*
 * Wraps getrandom for random bytes and OpenSSL's EVP digest for SHA-256, and does Base64 by hand:
 * one encoder is handed the alphabet and whether to pad, and the decoder takes only the padded
 * standard alphabet, four characters at a time.
 */
#include "support/crypto.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "text/os_error.h"

namespace larkspur::crypto {

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    auto at = [&](size_t k) { return uint32_t(static_cast<unsigned char>(bytes[k])); };
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make one 24-bit value, read out as four 6-bit indices from the top (shifts
        // 18, 12, 6, 0).
        uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest) {
        // One leftover byte gives two characters, two give three: e.g. the single byte 0x4D makes
        // v = 0x4D0000, indices 19 and 16, so "TQ" plus "==" when padding.
        uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
        if (pad) out.append(rest == 2 ? 1 : 2, '=');
    }
    return out;
}

int standard_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Result<std::string> random_bytes(size_t n) {
    std::string out(n, '\0');
    size_t done = 0;
    while (done < n) {
        // getrandom may fill fewer bytes than asked, so the loop goes on until n are in place;
        // EINTR retries and any other error returns the OS text.
        ssize_t got = ::getrandom(out.data() + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return err("no random bytes from the operating system: " + text::os_error_text(errno));
        }
        done += size_t(got);
    }
    return out;
}

std::string sha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), len);
}

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStandard, true); }

std::string base64url_encode(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

Result<std::string> base64_decode(std::string_view t) {
    if (t.empty() || t.size() % 4 != 0) return err("invalid Base64 text");
    size_t pad = 0;
    if (t.back() == '=') ++pad;
    if (t[t.size() - 2] == '=') ++pad;
    std::string out;
    out.reserve(t.size() / 4 * 3);
    for (size_t i = 0; i < t.size(); i += 4) {
        bool last = i + 4 == t.size();
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = t[i + k];
            int d;
            // '=' counts as zero only in the last group and only in its pad positions; anywhere
            // else it fails like any unknown character.
            if (c == '=' && last && k >= 4 - pad) d = 0;
            else if ((d = standard_value(c)) < 0) return err("invalid Base64 text");
            v = v << 6 | uint32_t(d);
        }
        // Every group yields three bytes except the last, which drops one per pad: "TQ==" gives v
        // = 0x4D0000 and keeps only the byte 0x4D.
        out += char(v >> 16);
        if (!last || pad < 2) out += char(v >> 8 & 0xff);
        if (!last || pad < 1) out += char(v & 0xff);
    }
    return out;
}

}  // namespace larkspur::crypto
