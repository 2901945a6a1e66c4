// Application configuration: allowlist and manifests, the served policy, the asset store, the data folder, the
// context thread.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "config/app_config.h"
#include "config/csp.h"
#include "config/permissions.h"
#include "support/context_thread.h"

using namespace larkspur::config;

namespace {

// Whole file as bytes, in binary mode so line endings are kept; a file that cannot be opened gives
// an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Restores one environment variable when the scope ends: set back to the value seen at
// construction, or unset if it had none then. name_ keeps the caller's pointer, so that string
// must outlive the guard.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// The manifests, once resolved, must give exactly the configured sorted key list; no key may
// mention global-shortcut, so that plugin's commands stay out although it has a manifest.
TEST(Allowlist, ManifestsResolveToExactlyTheConfiguredTable) {
    const auto& table = command_allowlist_keys();
    EXPECT_EQ(table.size(), 99u);
    EXPECT_EQ(resolve_capability(permission_manifests()), table);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    for (const auto& k : table) EXPECT_EQ(k.find("global-shortcut"), std::string::npos) << k;
}

TEST(Allowlist, ManifestsFollowTheNamingRules) {
    auto manifests = permission_manifests();
    ASSERT_EQ(manifests.size(), 14u);
    EXPECT_EQ(manifests[0].name, "core");
    EXPECT_EQ(manifests[0].default_set.size(), 9u);
    for (const auto& m : manifests) {
        if (m.name == "core") continue;
        // Outside core each command gets two permissions, and each permission names exactly one
        // command, on its allow side or its deny side.
        EXPECT_EQ(m.permissions.size(), 2 * m.commands.size()) << m.name;
        for (const auto& p : m.permissions) {
            EXPECT_EQ(p.name.find('_'), std::string::npos) << p.name;
            EXPECT_EQ(p.allow.size() + p.deny.size(), 1u) << p.name;
        }
        if (m.name == "global-shortcut") {
            EXPECT_TRUE(m.default_set.empty());
        }
        if (m.name == "shell") {
            EXPECT_EQ(m.default_set, std::vector<std::string>{"allow-open"});
        }
    }
    // Every allowlist entry is limited to local pages and to the window labelled main.
    auto tables = build_permission_tables();
    for (const auto& e : tables.allowlist) {
        EXPECT_TRUE(e.local_only);
        EXPECT_EQ(e.window_pattern, "main");
    }
}

TEST(Allowlist, CheckTable) {
    const auto tables = build_permission_tables();
    struct Case {
        const char* key;
        bool local;
        const char* label;
        const char* error;  // null: allowed
    } cases[] = {
        {"plugin:window|inner_size", true, "main", nullptr},
        {"plugin:updater|download_and_install", true, "main", nullptr},
        {"plugin:event|listen", true, "main", nullptr},
        {"plugin:window|set_position", true, "main",
         "plugin:window|set_position not allowed: the command is not in the application's allowlist"},
        {"plugin:global-shortcut|register", true, "main",
         "plugin:global-shortcut|register not allowed: the command is not in the application's allowlist"},
        {"load_workflows", true, "main",
         "load_workflows not allowed: the command is not in the application's allowlist"},
        {"plugin:window|Inner_size", true, "main",
         "plugin:window|Inner_size not allowed: the command is not in the application's allowlist"},
        {"plugin:shell|open", false, "main",
         "plugin:shell|open not allowed: only the application's own pages may call it"},
        {"plugin:shell|open", true, "settings", "plugin:shell|open not allowed in window settings"},
    };
    // Each error text names the rule that failed: a key missing from the allowlist (also one
    // differing only in case, like Inner_size), a caller that is not a local page, or a window
    // label the entry does not match.
    for (const auto& c : cases) {
        auto st = check_shell_command(tables, c.key, c.local, c.label);
        if (!c.error) {
            EXPECT_TRUE(st.ok()) << c.key;
        } else {
            ASSERT_FALSE(st.ok()) << c.key;
            EXPECT_EQ(st.error(), c.error);
        }
    }
    // A * stands for any run of characters, and otherwise the whole label must match, so main does
    // not match main2.
    EXPECT_TRUE(glob_match("ma*", "main"));
    EXPECT_FALSE(glob_match("main", "main2"));
}

TEST(Policy, ServedPolicyIsTheAppPolicyWithTheScriptHashes) {
    // The policy the browser and whole-app tests serve and expect, written once for all of them.
    std::ifstream in(std::string(LARKSPUR_SOURCE_DIR) + "/native/tests/data/app_csp.txt");
    std::string policy;
    ASSERT_TRUE(std::getline(in, policy)) << "native/tests/data/app_csp.txt is missing";
    EXPECT_EQ(kAppCsp, policy);
    const std::string a = script_hash_source("alert(1)");
    EXPECT_EQ(a, "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
    const auto connect = policy.find("; connect-src");
    ASSERT_NE(connect, std::string::npos);
    // The hashes go in just before "; connect-src", each after a space; a policy with no such
    // point gets a new script-src directive with 'self' and the hashes, and an empty hash list
    // leaves the policy unchanged.
    EXPECT_EQ(policy_with_script_hashes(kAppCsp, {a, a}),
              policy.substr(0, connect) + " " + a + " " + a + policy.substr(connect));
    EXPECT_EQ(policy_with_script_hashes("default-src 'self'", {a}), "default-src 'self'; script-src 'self' " + a + ";");
    EXPECT_EQ(policy_with_script_hashes(kAppCsp, {}), kAppCsp);

    auto ctx = build_app_context(embedded_asset_store());
    // Each hash has 53 characters, the quoted form above: 'sha256- (8), 44 base64 characters for
    // the 32-byte digest, and the closing quote.
    ASSERT_EQ(ctx.assets.asset_script_hashes.size(), 3u);
    for (const auto& h : ctx.assets.asset_script_hashes) EXPECT_EQ(h.size(), 53u);
    ASSERT_EQ(ctx.global_api_scripts.size(), 5u);
}

TEST(Context, ConfigurationRecord) {
    auto ctx = build_app_context(embedded_asset_store());
    const auto& c = ctx.config;
    EXPECT_EQ(c.product_name, "Larkspur Automation");
    EXPECT_EQ(c.version, "0.1.0");
    EXPECT_EQ(c.identifier, "com.larkspur.automation");
    ASSERT_EQ(c.windows.size(), 1u);
    EXPECT_EQ(c.windows[0].label, "main");
    EXPECT_EQ(c.windows[0].width, 1380);
    EXPECT_EQ(c.windows[0].height, 880);
    EXPECT_EQ(c.dev_url.text(), "http://localhost:3000/");
    ASSERT_EQ(c.plugins.updater.endpoints.size(), 1u);
    const std::string& ep = c.plugins.updater.endpoints[0];
    EXPECT_EQ(ep.rfind("https://", 0), 0u);
    EXPECT_TRUE(ep.ends_with("/releases/latest/download/latest.json"));
    EXPECT_EQ(c.plugins.updater.pubkey.size(), 152u);
    EXPECT_EQ(ctx.default_window_icon.size(), 4096u);
    EXPECT_EQ(ctx.package.version.text(), "0.1.0");
    EXPECT_EQ(ctx.package.package_name, "larkspur-automation");
}

// compare gives a negative, zero or positive order. Parts compare as numbers (0.9.9 before
// 0.10.0), a pre-release sorts below its release, and a leading v and build metadata are ignored.
// Parsing refuses empty text, fewer than three parts, non-numbers, leading zeros and an empty
// pre-release.
TEST(Context, SemVerOrder) {
    auto v = [](const char* t) { return *SemVer::parse(t); };
    EXPECT_LT(v("0.1.0").compare(v("0.1.1")), 0);
    EXPECT_LT(v("0.9.9").compare(v("0.10.0")), 0);
    EXPECT_LT(v("1.0.0-beta").compare(v("1.0.0")), 0);
    EXPECT_EQ(v("v1.2.3").compare(v("1.2.3+build")), 0);
    for (const char* bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-"}) EXPECT_FALSE(SemVer::parse(bad)) << bad;
}

TEST(Context, BuiltOnAThreadWithAnEightMebibyteStack) {
    size_t seen = 0;
    larkspur::run_on_thread_with_stack(larkspur::kContextThreadStack, [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &seen);
        pthread_attr_destroy(&attr);
    });
    // The thread's own attributes must report 8388608 bytes, 8 × 1024 × 1024.
    EXPECT_EQ(seen, 8388608u);
}

TEST(Context, AppDataDirFollowsXdg) {
    // The three guards restore HOME and both XDG variables after the test, whatever it sets.
    EnvGuard h("HOME"), x("XDG_DATA_HOME"), c("XDG_CACHE_HOME");
    setenv("HOME", "/tmp/home-x", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    // Without XDG_DATA_HOME and XDG_CACHE_HOME the folders fall back to HOME/.local/share and
    // HOME/.cache, each followed by the identifier.
    EXPECT_EQ(app_data_dir(APP_IDENTIFIER)->string(), "/tmp/home-x/.local/share/com.larkspur.automation");
    EXPECT_EQ(app_cache_dir(APP_IDENTIFIER)->string(), "/tmp/home-x/.cache/com.larkspur.automation");
    setenv("XDG_DATA_HOME", "/tmp/data-y", 1);
    EXPECT_EQ(app_data_dir(APP_IDENTIFIER)->string(), "/tmp/data-y/com.larkspur.automation");
    setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
    EXPECT_EQ(app_data_dir(APP_IDENTIFIER)->string(), "/tmp/home-x/.local/share/com.larkspur.automation");
}

// Every file under dist must be served with status 200 and its exact bytes; only /index.html may
// carry a policy, and the store's size must equal the number of files, so it holds nothing more.
TEST(Assets, ServesEveryBuildFileDecompressedWithItsType) {
    const std::filesystem::path dist = std::filesystem::path(LARKSPUR_SOURCE_DIR) / "dist";
    // dist comes from building the UI; without it the test stops here.
    ASSERT_TRUE(std::filesystem::exists(dist / "index.html")) << "build the UI first";
    auto ctx = build_app_context(embedded_asset_store());
    size_t files = 0;
    bool saw_js = false, saw_css = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dist)) {
        if (!e.is_regular_file()) continue;
        ++files;
        std::string key = "/" + std::filesystem::relative(e.path(), dist).generic_string();
        auto r = ctx.assets.serve(key, kAppCsp);
        ASSERT_EQ(r.status, 200) << key;
        EXPECT_EQ(r.body, read_file(e.path())) << key;
        if (key.ends_with(".js")) {
            saw_js = true;
            EXPECT_EQ(r.mime, "text/javascript; charset=utf-8");
        }
        if (key.ends_with(".css")) {
            saw_css = true;
            EXPECT_EQ(r.mime, "text/css; charset=utf-8");
        }
        if (key != "/index.html") {
            EXPECT_FALSE(r.csp) << key;
        }
    }
    EXPECT_EQ(files, ctx.assets.size());
    EXPECT_TRUE(saw_js && saw_css);

    auto page = ctx.assets.serve("/index.html", kAppCsp);
    EXPECT_EQ(page.mime, "text/html; charset=utf-8");
    EXPECT_EQ(page.body.rfind("<!doctype html>", 0), 0u);
    ASSERT_TRUE(page.csp);
    // The page's policy is the app policy with the store's asset script hashes added.
    EXPECT_EQ(*page.csp, policy_with_script_hashes(kAppCsp, ctx.assets.asset_script_hashes));

    // Keys match exactly: no index for /, no unknown file, a leading slash required, no case
    // folding, no resolving of "..".
    for (const char* missing : {"/", "/nope.html", "index.html", "/INDEX.HTML", "/assets/../index.html"})
        EXPECT_EQ(ctx.assets.serve(missing, kAppCsp).status, 404) << missing;
}
