#include "update/minisign.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/crypto.h"

namespace larkspur::update {

namespace {

std::vector<std::string_view> lines_of(std::string_view t) {
    std::vector<std::string_view> out;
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
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), sig, 64, reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
}

}  // namespace

Result<std::string> minisign_verify(std::string_view pubkey_file, std::string_view signature_file, std::string_view data) {
    // The key: the first line that is not a comment.
    std::string key;
    for (auto line : lines_of(pubkey_file)) {
        if (line.empty() || line.rfind("untrusted comment:", 0) == 0) continue;
        auto k = crypto::base64_decode(line);
        if (!k || k->size() != 42 || k->compare(0, 2, "Ed") != 0) return err("invalid minisign public key");
        key = std::move(*k);
        break;
    }
    if (key.empty()) return err("invalid minisign public key");

    auto lines = lines_of(signature_file);
    if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0) return err("invalid minisign signature");
    auto sig = crypto::base64_decode(lines[1]);
    if (!sig || sig->size() != 74) return err("invalid minisign signature");
    const std::string_view prefix = "trusted comment: ";
    if (lines[2].rfind(prefix, 0) != 0) return err("invalid minisign signature");
    std::string_view comment = lines[2].substr(prefix.size());
    auto global = crypto::base64_decode(lines[3]);
    if (!global || global->size() != 64) return err("invalid minisign signature");

    const std::string alg = sig->substr(0, 2);
    if (alg != "Ed" && alg != "ED") return err("unsupported minisign signature algorithm");
    if (std::memcmp(sig->data() + 2, key.data() + 2, 8) != 0)
        return err("the signature was made with a different key");
    const auto* pk = reinterpret_cast<const unsigned char*>(key.data() + 10);
    const auto* s = reinterpret_cast<const unsigned char*>(sig->data() + 10);

    std::string message;
    if (alg == "ED") {
        unsigned char digest[64];
        unsigned int len = 0;
        if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_blake2b512(), nullptr) != 1 || len != 64)
            return err("signature verification failed");
        message.assign(reinterpret_cast<char*>(digest), 64);
    } else {
        message.assign(data);
    }
    if (!ed25519_verify(pk, message, s)) return err("signature verification failed");

    std::string signed_comment = sig->substr(10, 64) + std::string(comment);
    if (!ed25519_verify(pk, signed_comment, reinterpret_cast<const unsigned char*>(global->data())))
        return err("trusted comment verification failed");
    return std::string(comment);
}

}  // namespace larkspur::update
