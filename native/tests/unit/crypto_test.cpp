// Random bytes, SHA-256 and Base64 against the published vectors.
#include <gtest/gtest.h>

#include <set>

#include "support/crypto.h"

using namespace larkspur;

namespace {

// Checks the crypto helpers against published vectors: SHA-256 digests, Base64 in the standard and
// URL-safe alphabets with decoding of the standard one, the PKCE example of RFC 7636, and random
// bytes. hex renders each byte as two lowercase hex digits so digests compare as readable text.
std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // High nibble first, then low: the byte 0xab becomes "ab".
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

}  // namespace

TEST(Crypto, PkceVectorOfRfc7636) {
    // Appendix B: the 32 random octets, their verifier, and the S256 challenge.
    const unsigned char octets[] = {116, 24,  223, 180, 151, 153, 224, 37, 79, 250, 96,  125, 216, 173, 187, 186,
                                    22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,   88,  83,  132, 141, 121};
    // The 32 octets encode without padding to 43 characters, since 32 bytes make 10 full groups of
    // three plus two left over.
    const std::string verifier = crypto::base64url_encode(std::string(reinterpret_cast<const char*>(octets), 32));
    EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    // The challenge is the URL-safe encoding of the SHA-256 of the verifier's text, not of the raw
    // octets.
    EXPECT_EQ(crypto::base64url_encode(crypto::sha256(verifier)), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Crypto, Sha256Vectors) {
    EXPECT_EQ(hex(crypto::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(crypto::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(crypto::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes spans many 64-byte blocks, so the digest covers the multi-block path.
    EXPECT_EQ(hex(crypto::sha256(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Crypto, Base64BothAlphabets) {
    struct Case {
        // The url column carries no '=' padding: one byte gives two characters, two bytes three.
        std::string bytes, standard, url;
    } cases[] = {
        // RFC 4648 section 10
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        // the two letters where the alphabets differ, and zero bytes
        {std::string("\xfb\xff\xbf", 3), "+/+/", "-_-_"},
        {std::string("\xfb\xef", 2), "++8=", "--8"},
        {std::string("\0\0", 2), "AAA=", "AAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crypto::base64_encode(c.bytes), c.standard) << c.standard;
        EXPECT_EQ(crypto::base64url_encode(c.bytes), c.url) << c.standard;
        // The empty case is not decoded back, because decoding an empty string is expected to fail
        // (it heads the bad list below).
        if (c.standard.empty()) continue;
        auto back = crypto::base64_decode(c.standard);
        ASSERT_TRUE(back.ok()) << c.standard;
        EXPECT_EQ(*back, c.bytes) << c.standard;
    }
    // Each of these is refused: empty input, missing or misplaced padding, whitespace or line
    // ends, and the URL-safe letters.
    for (const char* bad : {"", "Zg", "Zg=", "Z===", "Zm9v\n", "Zm9v YmFy", "Zm=v", "=Zm9", "-_-_", "Zm9vYg=\r"})
        EXPECT_FALSE(crypto::base64_decode(bad).ok()) << bad;
}

TEST(Crypto, RandomBytesAreFreshEachTime) {
    std::set<std::string> seen;
    // Four 32-byte draws must all differ, so the set ends with four members.
    for (int i = 0; i < 4; ++i) {
        auto r = crypto::random_bytes(32);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->size(), 32u);
        seen.insert(*r);
    }
    EXPECT_EQ(seen.size(), 4u);
    // A zero-length request yields an empty result.
    EXPECT_EQ(crypto::random_bytes(0)->size(), 0u);
    EXPECT_EQ(crypto::random_bytes(100000)->size(), 100000u);  // a large request is filled whole
}
