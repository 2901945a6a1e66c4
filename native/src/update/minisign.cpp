/*
 * Checks minisign signatures with OpenSSL's Ed25519 and BLAKE2b-512. read_signature parses the
 * public key file and the four-line signature file into a Signed and matches their key ids;
 * verify_signed then checks the signature over the message, and the global signature over that
 * signature plus the comment line. minisign_verify works on data in memory and
 * minisign_verify_file on an open descriptor, mapping the file for the plain algorithm and
 * streaming it through BLAKE2b for the prehashed one. Either returns the comment text only after
 * both signatures hold.
 */
#include "update/minisign.h"

#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "support/crypto.h"
#include "text/os_error.h"

namespace larkspur::update {

namespace {

std::vector<std::string_view> lines_of(std::string_view t) {
    std::vector<std::string_view> out;
    // A final newline ends the loop with t empty, so it adds no empty last line; empty lines in
    // the middle are kept.
    while (!t.empty()) {
        auto nl = t.find('\n');
        std::string_view line = t.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        t.remove_prefix(nl + 1);
    }
    return out;
}

bool ed25519_verify(const unsigned char* pk, std::string_view msg, const unsigned char* sig) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pk, 32), EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A null digest and the one-shot EVP_DigestVerify, as Ed25519 in OpenSSL requires; the
    // signature is always read as 64 bytes.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), sig, 64, reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
}

// A signature read against its key, before the data is looked at.
struct Signed {
    // Bytes 0-1 name the algorithm, 2-9 the key id, and 10-41 hold the Ed25519 key.
    std::string key;     // the public key's 42 bytes
    // Bytes 0-1 name the algorithm, 2-9 the key id, and 10-73 hold the Ed25519 signature.
    std::string sig;     // the signature's 74 bytes
    std::string comment; // trusted, once verified
    // Always 64 bytes once read_signature succeeds.
    std::string global;  // the signature over the signature and the comment
    // Set for the "ED" algorithm, where the message signed is the BLAKE2b-512 digest of the data
    // rather than the data.
    bool prehashed = false;
};

Result<Signed> read_signature(std::string_view pubkey_file, std::string_view signature_file) {
    Signed out;
    // The key: the first line that is not a comment.
    for (auto line : lines_of(pubkey_file)) {
        // Blank lines and lines with the untrusted comment prefix are skipped; only the first
        // other line is decoded, and a bad one fails at once.
        if (line.empty() || line.rfind("untrusted comment:", 0) == 0) continue;
        auto k = crypto::base64_decode(line);
        if (!k || k->size() != 42 || k->compare(0, 2, "Ed") != 0) return err("invalid minisign public key");
        out.key = std::move(*k);
        break;
    }
    // A file with no key line leaves key empty.
    if (out.key.empty()) return err("invalid minisign public key");

    auto lines = lines_of(signature_file);
    if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0) return err("invalid minisign signature");
    auto sig = crypto::base64_decode(lines[1]);
    if (!sig || sig->size() != 74) return err("invalid minisign signature");
    const std::string_view prefix = "trusted comment: ";
    if (lines[2].rfind(prefix, 0) != 0) return err("invalid minisign signature");
    out.comment = std::string(lines[2].substr(prefix.size()));
    auto global = crypto::base64_decode(lines[3]);
    if (!global || global->size() != 64) return err("invalid minisign signature");
    out.global = std::move(*global);

    const std::string alg = sig->substr(0, 2);
    if (alg != "Ed" && alg != "ED") return err("unsupported minisign signature algorithm");
    // The key ids at bytes 2..9 of signature and key must match before any verification is tried.
    if (std::memcmp(sig->data() + 2, out.key.data() + 2, 8) != 0)
        return err("the signature was made with a different key");
    out.prehashed = alg == "ED";
    out.sig = std::move(*sig);
    return out;
}

// The signature over the message (the data, or its digest when prehashed), then the global signature.
Result<std::string> verify_signed(const Signed& s, std::string_view message) {
    // Offset 10 skips the algorithm and key id, in the key here and in the signature below.
    const auto* pk = reinterpret_cast<const unsigned char*>(s.key.data() + 10);
    if (!ed25519_verify(pk, message, reinterpret_cast<const unsigned char*>(s.sig.data() + 10)))
        return err("signature verification failed");
    // The global signature covers the 64 raw signature bytes followed by the comment text without
    // its prefix.
    std::string signed_comment = s.sig.substr(10, 64) + s.comment;
    if (!ed25519_verify(pk, signed_comment, reinterpret_cast<const unsigned char*>(s.global.data())))
        return err("trusted comment verification failed");
    return s.comment;
}

using Digest = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Digest blake2b() {
    Digest ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A context that fails to initialise is dropped, so a null Digest means failure.
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) ctx.reset();
    return ctx;
}

std::optional<std::string> digest_of(EVP_MD_CTX* ctx) {
    unsigned char digest[64];
    unsigned int len = 0;
    // BLAKE2b-512 yields 64 bytes; any other length counts as a failure.
    if (EVP_DigestFinal_ex(ctx, digest, &len) != 1 || len != 64) return std::nullopt;
    return std::string(reinterpret_cast<char*>(digest), 64);
}

}  // namespace

Result<std::string> minisign_verify(std::string_view pubkey_file, std::string_view signature_file, std::string_view data) {
    const Signed s = TRY(read_signature(pubkey_file, signature_file));
    // Plain "Ed" signs the data itself; "ED" signs its digest.
    if (!s.prehashed) return verify_signed(s, data);
    Digest ctx = blake2b();
    if (!ctx || EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) return err("signature verification failed");
    auto digest = digest_of(ctx.get());
    if (!digest) return err("signature verification failed");
    return verify_signed(s, *digest);
}

Result<std::string> minisign_verify_file(std::string_view pubkey_file, std::string_view signature_file, int fd) {
    const Signed s = TRY(read_signature(pubkey_file, signature_file));
    struct stat st;
    if (::fstat(fd, &st) != 0) return err(text::os_error_text(errno));
    const size_t size = size_t(st.st_size);
    if (!s.prehashed) {
        // The whole data is the message: mapped, not read into memory.
        if (size == 0) return verify_signed(s, {});
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) return err(text::os_error_text(errno));
        // The verdict holds its own string, so the mapping can be released before the verdict is
        // returned.
        auto verdict = verify_signed(s, std::string_view(static_cast<const char*>(map), size));
        ::munmap(map, size);
        return verdict;
    }
    Digest ctx = blake2b();
    if (!ctx) return err("signature verification failed");
    // Reads of 1 MiB; pread leaves the descriptor's offset untouched, and the loop ends at end of
    // file rather than at the size fstat gave.
    std::vector<char> buf(size_t(1) << 20);
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        // A read interrupted by a signal is retried at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return err(text::os_error_text(errno));
        if (n == 0) break;
        if (EVP_DigestUpdate(ctx.get(), buf.data(), size_t(n)) != 1) return err("signature verification failed");
        at += n;
    }
    auto digest = digest_of(ctx.get());
    if (!digest) return err("signature verification failed");
    return verify_signed(s, *digest);
}

}  // namespace larkspur::update
