// The shell's plug-ins that need no window: update signature checks and manifests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/minisign.h"
#include "platform/linux/updater.h"

using namespace larkspur::platform::linux_shell;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::string b64(const fs::path& p) {
    std::string out;
    FILE* f = popen(("base64 -w0 '" + p.string() + "'").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

// Key pairs and signatures made by the minisign program, in a folder of their own.
class Minisign : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("minisign-" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (const char* k : {"a", "b"}) run("minisign -G -W -p " + k_pub(k) + " -s " + k_key(k));
        write_file(dir / "update.tar.gz", std::string("the release bytes\0and more", 26));
        run("minisign -S -s " + k_key("a") + " -m " + (dir / "update.tar.gz").string() + " -t 'larkspur 0.2.0'");
        run("minisign -S -l -s " + k_key("a") + " -m " + (dir / "update.tar.gz").string() + " -x " +
            (dir / "legacy.minisig").string());
    }
    void TearDown() override { fs::remove_all(dir); }
    static void run(const std::string& cmd) { ASSERT_EQ(system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd; }
    std::string k_pub(const char* k) { return (dir / (std::string(k) + ".pub")).string(); }
    std::string k_key(const char* k) { return (dir / (std::string(k) + ".key")).string(); }
    fs::path dir;
};

}  // namespace

TEST_F(Minisign, VerifiesWhatTheProgramSignedAndNothingElse) {
    const std::string pub_a = read_file(k_pub("a")), pub_b = read_file(k_pub("b"));
    const std::string data = read_file(dir / "update.tar.gz");
    const std::string sig = read_file(dir / "update.tar.gz.minisig");
    const std::string legacy = read_file(dir / "legacy.minisig");

    EXPECT_TRUE(minisign_verify(pub_a, sig, data).ok());
    EXPECT_TRUE(minisign_verify(pub_a, legacy, data).ok());

    std::string tampered = data;
    tampered[3] ^= 1;
    struct Case {
        std::string pub, sig, data, error;
    } cases[] = {
        {pub_a, sig, tampered, "signature verification failed"},
        {pub_a, legacy, tampered, "signature verification failed"},
        {pub_b, sig, data, "the signature was made with a different key"},
        {pub_a, [&] {
             std::string s = sig;
             s.replace(s.find("larkspur 0.2.0"), 14, "larkspur 9.9.9");
             return s;
         }(),
         data, "trusted comment verification failed"},
        {pub_a, "", data, "invalid minisign signature"},
        {"untrusted comment: x\nnot base64!\n", sig, data, "invalid minisign public key"},
    };
    for (const auto& c : cases) {
        auto st = minisign_verify(c.pub, c.sig, c.data);
        ASSERT_FALSE(st.ok()) << c.error;
        EXPECT_EQ(st.error(), c.error);
    }

    // As the updater sees them: Base64 of the files, the configured key.
    EXPECT_TRUE(verify_update(data, b64(dir / "update.tar.gz.minisig"), b64(k_pub("a"))).ok());
    auto bad = verify_update(tampered, b64(dir / "update.tar.gz.minisig"), b64(k_pub("a")));
    EXPECT_EQ(bad.error(), "the update signature does not verify: signature verification failed");
}

TEST(Updater, ManifestOffersOnlyANewerSignedHttpsRelease) {
    const auto current = *larkspur::config::SemVer::parse("0.1.0");
    auto manifest = [](const std::string& version, const std::string& url) {
        return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",)"
               R"("platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":"c2ln"}}})";
    };
    auto newer = evaluate_manifest(manifest("0.2.0", "https://example.org/u.tar.gz"), current, "linux-x86_64");
    ASSERT_TRUE(newer.ok()) << newer.error();
    ASSERT_TRUE(newer->update);
    EXPECT_EQ(newer->update->url, "https://example.org/u.tar.gz");
    EXPECT_EQ(newer->meta.find("version")->as_string(), "0.2.0");
    EXPECT_EQ(newer->meta.find("currentVersion")->as_string(), "0.1.0");
    EXPECT_EQ(newer->meta.find("body")->as_string(), "Fixes");

    for (const char* v : {"0.1.0", "0.0.9", "0.1.0-rc.1"}) {
        auto same = evaluate_manifest(manifest(v, "https://example.org/u"), current, "linux-x86_64");
        ASSERT_TRUE(same.ok()) << v;
        EXPECT_FALSE(same->update) << v;
    }
    struct Bad {
        std::string text, error;
    } bad[] = {
        {manifest("0.2.0", "http://example.org/u"), "the update manifest's download address is not an https URL"},
        {R"({"version":"0.2.0","platforms":{}})", "the update manifest has no entry for linux-x86_64"},
        {R"({"version":"two"})", "the update manifest has an invalid version: two"},
        {R"([1])", "the update manifest is not a JSON object"},
    };
    for (const auto& b : bad) {
        auto r = evaluate_manifest(b.text, current, "linux-x86_64");
        ASSERT_FALSE(r.ok()) << b.text;
        EXPECT_EQ(r.error(), b.error);
    }
    EXPECT_FALSE(https_get("http://127.0.0.1:9/latest.json", {}).ok());
}
