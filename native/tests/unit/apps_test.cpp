/*
 * Tests of the application list and its icons: how a name and a path pick a category label, how
 * folders are scanned into a sorted list without duplicates, how desktop entries join the bundles,
 * and how get_app_icon makes a thumbnail through a faked qlmanage or the icon theme and caches it.
 * TempTree gives each test a temporary folder and restores owner rights before deleting it;
 * ToolFakes sets the fake tools' environment and records their calls. The last test goes through
 * handle_invoke with the shared services, so worker threads answer through IconAnswer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <future>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "commands/apps.h"
#include "commands/mod.h"
#include "test_services.h"
#include "json/json.h"
#include "recording_app.h"
#include "platform/backend.h"
#include "platform/linux/desktop_apps.h"
#include "support/crypto.h"
#include "fakes/tool_fakes.h"

using namespace larkspur;
using larkspur::testing::ScopedEnv;
using larkspur::testing::ToolFakes;
namespace fs = std::filesystem;

namespace {

void touch_dir(const fs::path& p) { fs::create_directories(p); }
// Creates the parent folders first, so a file can be written anywhere in the tree in one call.
void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owns a temporary folder for one test. The destructor gives the owner full rights on the root and
// on everything under it before removal, since a test may leave a folder with no permissions that
// remove_all could not enter; errors go into ec, so the destructor never throws.
class TempTree {
public:
    TempTree() : root(larkspur::testing::make_temp_dir("apps")) {}
    ~TempTree() {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        // skip_permission_denied lets the walk pass folders it still cannot open.
        for (auto& p : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
            fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    fs::path root;
};

}  // namespace

// The path is tried first and matched without regard to case, so Spotify under UTILITIES gets the
// utilities label; only /System/Applications counts as the system path, and Calendar elsewhere
// falls through to the name groups. Archive Tool gets the same label as Arc Browser, and
// Calculator, matching no rule, gets the fallback label.
TEST(Apps, CategoryRulesPathFirstThenGroupsInOrder) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Terminal", "/Applications/Utilities/Terminal.app", "유틸리티"},
        {"Calendar", "/System/Applications/Calendar.app", "시스템"},
        {"Calendar", "/Applications/Calendar.app", "생산성"},
        {"Arc Browser", "/Applications/Arc Browser.app", "브라우저"},
        {"Archive Tool", "/Applications/Archive Tool.app", "브라우저"},
        {"Mailplane", "/Applications/Mailplane.app", "커뮤니케이션"},
        {"Visual Studio Code", "/Applications/Visual Studio Code.app", "개발"},
        {"VLC", "/Applications/VLC.app", "미디어"},
        {"Spotify", "/x/UTILITIES/Spotify.app", "유틸리티"},
        {"Calculator", "/Applications/Calculator.app", "기타"},
    };
    for (auto [name, path, label] : cases) EXPECT_EQ(categorize_app(name, path), label) << name << " " << path;
}

TEST(Apps, ScanOrderDuplicatesAndDepth) {
    TempTree t;
    fs::path first = t.root / "Applications", second = t.root / "System", home = t.root / "home" / "Applications";
    touch_dir(first / "Safari.app" / "Contents" / "Inner.app");  // never searched inside
    touch_dir(first / "Utilities" / "Terminal.app");
    touch_dir(first / "Utilities" / "Deeper" / "Hidden.app");     // two levels below: not found
    touch_dir(first / "Foo.APP");                                 // extension is case-sensitive
    touch_dir(first / "zed.app");
    write_file(first / "notes.txt", "x");
    touch_dir(second / "Calendar.app");
    touch_dir(home / "safari.app");                               // same key as /Applications' Safari
    touch_dir(home / "Ärger.app");
    touch_dir(home / "Locked");
    touch_dir(home / "Locked" / "Secret.app");
    fs::permissions(home / "Locked", fs::perms::none);
    std::string bad = "Bad\xff";
    touch_dir(home / (bad + ".app"));                             // stem is not UTF-8

    // Roots are scanned in the order given and a missing one is skipped; the result is sorted by
    // name. A stem that is not UTF-8 is dropped, and a name whose key is already taken keeps the
    // path found first.
    auto apps = installed_apps_in({first, second, home, t.root / "missing"});
    std::vector<std::string> names, paths, categories;
    for (auto& a : apps) names.push_back(a.name), paths.push_back(a.path), categories.push_back(a.category);
    bool root_user = ::geteuid() == 0;  // root lists the locked folder anyway
    std::vector<std::string> want = {"Calendar", "Safari"};
    if (root_user) want.push_back("Secret");
    want.insert(want.end(), {"Terminal", "zed", "Ärger"});
    EXPECT_EQ(names, want);
    EXPECT_EQ(apps[1].path, (first / "Safari.app").string());
    EXPECT_EQ(apps[0].category, "생산성");  // the System folder here is not the system path
    EXPECT_EQ(apps.back().category, "기타");
    // Each app becomes an object with name, path and category in that order, with no spaces.
    auto json = installed_apps_json({apps[0]});
    EXPECT_EQ(json, "[{\"name\":\"Calendar\",\"path\":\"" + (second / "Calendar.app").string() +
                        "\",\"category\":\"생산성\"}]");
}

// An unset HOME, or one that is not valid UTF-8, makes the third root /Applications again.
TEST(Apps, DefaultRootsFollowHome) {
    ScopedEnv env;
    env.set("HOME", "/home/u");
    EXPECT_EQ(default_app_roots(), (std::vector<fs::path>{"/Applications", "/System/Applications", "/home/u/Applications"}));
    env.unset("HOME");
    EXPECT_EQ(default_app_roots(), (std::vector<fs::path>{"/Applications", "/System/Applications", "/Applications"}));
    env.set("HOME", "/home/\xff");
    EXPECT_EQ(default_app_roots().back(), fs::path("/Applications"));
}

// Each test gets a cache under its own tree through XDG_CACHE_HOME and a faked qlmanage whose
// thumbnail is copied from thumb.png; png is the PNG signature, a NUL and four letters, the
// explicit length 13 keeping the NUL.
class Icons : public ::testing::Test {
protected:
    Icons() : fakes({"qlmanage"}) {
        fakes.env.set("XDG_CACHE_HOME", (t.root / "cache").string());
        write_file(t.root / "thumb.png", png);
        fakes.env.set("FAKE_QLMANAGE_THUMBNAIL_FROM", (t.root / "thumb.png").string());
        touch_dir(bundle);
    }
    fs::path cache() const { return t.root / "cache" / "com.larkspur.automation" / "icons"; }
    std::string url(const std::string& bytes) const { return "data:image/png;base64," + larkspur::crypto::base64_encode(bytes); }

    TempTree t;
    ToolFakes fakes;
    std::string png = std::string("\x89PNG\r\n\x1a\n\0icon", 13);
    fs::path bundle = t.root / "Apps" / "Safari.app";
};

TEST_F(Icons, ThumbnailIsCachedAndReusedUntilDeleted) {
    auto first = get_app_icon(bundle.string());
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, url(png));
    auto calls = fakes.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The first request runs qlmanage once for a 48-pixel thumbnail written into the cache folder,
    // and the answer is cached under the bundle's stem.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"qlmanage", "-t", "-s", "48", "-o", cache().string(), bundle.string()}));
    EXPECT_EQ(read_file(cache() / "Safari.png"), png);
    struct stat st;
    // lstat so the mode checked is the folder's own, not a link target's; the cache folder must be
    // owner-only.
    ASSERT_EQ(::lstat(cache().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A cached thumbnail answers without running the tool again.
    EXPECT_EQ(*get_app_icon(bundle.string()), url(png));
    EXPECT_EQ(fakes.calls().size(), 1u);

    fs::remove(cache() / "Safari.png");
    EXPECT_EQ(*get_app_icon(bundle.string() + "/"), url(png));  // a trailing slash names the same bundle
    EXPECT_EQ(fakes.calls().size(), 2u);
}

TEST_F(Icons, NothingForAMissingBundleOrAFailedThumbnail) {
    // A bundle that does not exist never reaches the tool; a run leaving its thumbnail under a
    // name none of the candidates match answers nothing too.
    EXPECT_EQ(*get_app_icon((t.root / "Nope.app").string()), std::nullopt);
    EXPECT_TRUE(fakes.calls().empty());

    fakes.env.set("FAKE_QLMANAGE_THUMBNAIL_NAME", "unrelated.png");
    EXPECT_EQ(*get_app_icon(bundle.string()), std::nullopt);
    // A failing run is not looked at, even when it left a thumbnail behind.
    fakes.env.unset("FAKE_QLMANAGE_THUMBNAIL_NAME");
    fakes.env.set("FAKE_QLMANAGE_EXIT", "1");
    EXPECT_EQ(*get_app_icon(bundle.string()), std::nullopt);
    // Two runs only: the missing bundle made none.
    EXPECT_EQ(fakes.calls().size(), 2u);
}

TEST_F(Icons, CandidateNamesInOrder) {
    // A bundle without the usual extension: the thumbnail named after the whole file name is the third try.
    fs::path odd = t.root / "Apps" / "Tool.bundle";
    touch_dir(odd);
    fakes.env.set("FAKE_QLMANAGE_THUMBNAIL_NAME", "Tool.bundle.png");
    EXPECT_EQ(*get_app_icon(odd.string()), url(png));
    EXPECT_EQ(read_file(cache() / "Tool.png"), png);

    // The stem's own name is taken before the ".app.png" one.
    fs::remove(cache() / "Tool.png");
    write_file(cache() / "Tool.app.png", "second");
    fakes.env.set("FAKE_QLMANAGE_THUMBNAIL_NAME", "Tool.png");
    EXPECT_EQ(*get_app_icon(odd.string()), url(png));

    // No file name at all: the stem is "app".
    fakes.env.set("FAKE_QLMANAGE_THUMBNAIL_NAME", "app.png");
    EXPECT_EQ(*get_app_icon("/"), url(png));
}

// A symlink at the cached file's name is replaced, not written through, so its target keeps its
// bytes.
TEST_F(Icons, CacheIsNeverFollowedThroughASymlink) {
    fs::path victim = t.root / "victim.txt";
    write_file(victim, "precious");
    fs::create_directories(cache());
    fs::create_symlink(victim, cache() / "Safari.png");
    EXPECT_EQ(*get_app_icon(bundle.string()), url(png));
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(cache() / "Safari.png"));

    // A cache folder that is itself a symlink is not used.
    fs::remove_all(cache());
    fs::create_directories(t.root / "elsewhere");
    fs::create_directory_symlink(t.root / "elsewhere", cache());
    // The answer is nothing, and nothing lands in the link's target folder.
    EXPECT_EQ(*get_app_icon(bundle.string()), std::nullopt);
    EXPECT_TRUE(fs::is_empty(t.root / "elsewhere"));
}

TEST_F(Icons, ConcurrentRequestsAreAnsweredIndependently) {
    // Each bundle's thumbnail has bytes of its own; the fake takes a while, so the requests overlap.
    fakes.env.set("FAKE_QLMANAGE_SLEEP_MS", "300");
    // From the expected answers, the fake fills {} with each bundle's file name, so App3.app's
    // thumbnail holds icon-3.
    fakes.env.set("FAKE_QLMANAGE_THUMBNAIL_FROM", (t.root / "src" / "{}").string());
    std::vector<std::future<Result<std::optional<std::string>>>> answers;
    for (int i = 0; i < 6; ++i) {
        std::string name = "App" + std::to_string(i) + ".app";
        touch_dir(t.root / "Apps" / name);
        write_file(t.root / "src" / name, "icon-" + std::to_string(i));
    }
    for (int i = 0; i < 6; ++i)
        answers.push_back(std::async(std::launch::async, [this, i] {
            return get_app_icon((t.root / "Apps" / ("App" + std::to_string(i) + ".app")).string());
        }));
    for (int i = 0; i < 6; ++i) {
        auto r = answers[i].get();
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, url("icon-" + std::to_string(i))) << i;
        EXPECT_EQ(read_file(cache() / ("App" + std::to_string(i) + ".png")), "icon-" + std::to_string(i));
    }
    // One run per bundle: no request reused another's output.
    EXPECT_EQ(fakes.calls().size(), 6u);
}

// Entries whose name matches a bundle's ignoring case, later entries with a name already seen, and
// names that are not UTF-8 are dropped; bundles and entries then come out sorted by name. Firefox
// ESR takes its label from its name; otherwise the groups decide, tried in the rule table's order
// rather than the entry's, so Terminator, listing System, gets a different label from Settings.
TEST(Apps, DesktopEntriesAfterTheBundlesByNameThenByTheirCategories) {
    using platform::DesktopApp;
    const std::string dir = "/usr/share/applications/";
    std::vector<InstalledApp> bundles = {{"Safari", "/Applications/Safari.app", "브라우저"}};
    std::vector<DesktopApp> entries = {
        {"safari", dir + "safari.desktop", {}},                              // the bundle came first
        {"Gedit", dir + "org.gnome.gedit.desktop", {"GTK", "Utility", "TextEditor"}},
        {"Firefox ESR", dir + "firefox-esr.desktop", {"Network", "WebBrowser"}},  // by its name
        {"Geary", dir + "geary.desktop", {"Network", "Email"}},
        {"Terminator", dir + "terminator.desktop", {"System", "TerminalEmulator"}},  // groups in table order
        {"Settings", dir + "settings.desktop", {"Settings"}},
        {"Gnumeric", dir + "gnumeric.desktop", {"Office", "Spreadsheet"}},
        {"Shotwell", dir + "shotwell.desktop", {"Graphics", "Photography"}},
        {"Xeyes", dir + "xeyes.desktop", {"Game"}},
        {"Xeyes", "/home/u/.local/share/applications/other.desktop", {}},   // the first of a name wins
        {"Bad\xff", dir + "bad.desktop", {}},
    };
    std::vector<std::string> rows;
    for (const auto& a : with_desktop_apps(bundles, entries)) rows.push_back(a.name + "|" + a.path + "|" + a.category);
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Firefox ESR|" + dir + "firefox-esr.desktop|브라우저",
                        "Geary|" + dir + "geary.desktop|커뮤니케이션",
                        "Gedit|" + dir + "org.gnome.gedit.desktop|유틸리티",
                        "Gnumeric|" + dir + "gnumeric.desktop|생산성",
                        "Safari|/Applications/Safari.app|브라우저",
                        "Settings|" + dir + "settings.desktop|시스템",
                        "Shotwell|" + dir + "shotwell.desktop|미디어",
                        "Terminator|" + dir + "terminator.desktop|개발",
                        "Xeyes|" + dir + "xeyes.desktop|기타",
                    }));
}

// With no qlmanage, the icon a desktop entry names is loaded, scaled to 48 by 48 and cached under
// the entry's stem; the 64-pixel source shows the scaling. An entry with no Icon key answers
// nothing.
TEST(Apps, WithoutQlmanageADesktopEntrysIconComesThroughTheIconTheme) {
    TempTree t;
    ToolFakes nothing({}, /*keep_path=*/false);  // no qlmanage
    nothing.env.set("XDG_CACHE_HOME", (t.root / "cache").string());
    platform::ScopedBackend<platform::DesktopApps> desktop{platform::linux_desktop::make_desktop_apps()};
    GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
    gdk_pixbuf_fill(square, 0x3366ccff);
    ASSERT_TRUE(gdk_pixbuf_save(square, (t.root / "ledger-icon.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(square);
    const fs::path entry = t.root / "applications" / "ledger.desktop";
    write_file(entry, "[Desktop Entry]\nType=Application\nName=Ledger\nExec=/bin/true\nIcon=" + (t.root / "ledger-icon.png").string() + "\n");
    write_file(t.root / "applications" / "plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\nExec=/bin/true\n");

    auto icon = extract_app_icon(entry.string());
    ASSERT_TRUE(icon.has_value());
    const fs::path cached = t.root / "cache" / "com.larkspur.automation" / "icons" / "ledger.png";
    EXPECT_EQ(*icon, "data:image/png;base64," + larkspur::crypto::base64_encode(read_file(cached)));
    GdkPixbuf* read = gdk_pixbuf_new_from_file(cached.c_str(), nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(read), 48);
    EXPECT_EQ(gdk_pixbuf_get_height(read), 48);
    g_object_unref(read);
    EXPECT_EQ(extract_app_icon((t.root / "applications" / "plain.desktop").string()), std::nullopt);

    // A name is looked up in the icon theme (Chromium's, which the install puts in hicolor).
    const fs::path themed = t.root / "applications" / "browser.desktop";
    write_file(themed, "[Desktop Entry]\nType=Application\nName=Browser\nExec=/bin/true\nIcon=chromium\n");
    ASSERT_TRUE(extract_app_icon(themed.string()).has_value());
    GdkPixbuf* icon_read = gdk_pixbuf_new_from_file((cached.parent_path() / "browser.png").c_str(), nullptr);
    ASSERT_NE(icon_read, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(icon_read), 48);
    g_object_unref(icon_read);
}

namespace {

// Collects one dispatcher answer as text, r for resolve or e for reject followed by the payload,
// so a JSON null resolves as rnull; done may run on a worker thread, hence the mutex and condition
// variable.
struct IconAnswer : platform::Responder {
    void resolve(std::string t) override { done("r" + t); }
    void reject(std::string t) override { done("e" + t); }
    void done(std::string t) {
        std::lock_guard g(mu);
        text = std::move(t);
        cv.notify_all();
    }
    // "" when nothing came within 30 s: a worker stuck on the file.
    std::string wait() {
        std::unique_lock g(mu);
        cv.wait_for(g, std::chrono::seconds(30), [&] { return !text.empty(); });
        return text;
    }
    std::mutex mu;
    std::condition_variable cv;
    std::string text;
};

}  // namespace

// Reading any refused path would block or never end: a FIFO nobody writes, /dev/zero, a folder, or
// an entry that is itself a FIFO. Each must answer null and leave its worker free, shown by a good
// icon still answering afterwards.
TEST(Apps, AnEntryOrIconThatIsNoRegularFileAnswersNullAndHoldsNoWorker) {
    TempTree t;
    ToolFakes nothing({}, /*keep_path=*/false);  // no qlmanage: the icon comes from the entry
    nothing.env.set("XDG_CACHE_HOME", (t.root / "cache").string());
    platform::ScopedBackend<platform::DesktopApps> desktop{platform::linux_desktop::make_desktop_apps()};
    const fs::path apps = t.root / "applications";
    fs::create_directories(apps);
    // With no writer, opening this pipe for reading would block.
    ASSERT_EQ(::mkfifo((t.root / "icon.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((apps / "piped.desktop").c_str(), 0600), 0);
    fs::create_directories(t.root / "folder.png");
    auto entry = [&](const std::string& name, const std::string& icon) {
        write_file(apps / (name + ".desktop"),
                   "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\nIcon=" + icon + "\n");
        return (apps / (name + ".desktop")).string();
    };
    GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(square, 0x3366ccff);
    ASSERT_TRUE(gdk_pixbuf_save(square, (t.root / "good.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(square);

    const std::string refused[] = {
        entry("fifo", (t.root / "icon.png").string()),    // the icon is a named pipe nobody writes
        entry("device", "/dev/zero"),                      // a device that never ends
        entry("folder", (t.root / "folder.png").string()),  // a folder
        (apps / "piped.desktop").string(),                  // the entry itself is a named pipe
    };
    // Through the dispatcher, twice as many of them as the pool has workers: none may keep one.
    larkspur::testing::RecordingApp app;
    std::vector<std::shared_ptr<IconAnswer>> answers;
    for (int round = 0; round < 2; ++round)
        for (const auto& path : refused) {
            Call call;
            call.name = "get_app_icon";
            call.args = json::Value::object().set("path", path);
            // emplace_back returns the new element, so the same answer goes to the call and stays
            // in answers for the wait below.
            call.responder = answers.emplace_back(std::make_shared<IconAnswer>());
            call.app = &app;
            ASSERT_TRUE(handle_invoke(std::move(call), larkspur::tests::shared_services()));
        }
    // answers holds two rounds of the four paths in order, so i % 4 names the path behind each
    // answer.
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i]->wait(), "rnull") << refused[i % 4];

    // A good icon after them still answers.
    Call good;
    good.name = "get_app_icon";
    good.args = json::Value::object().set("path", entry("good", (t.root / "good.png").string()));
    auto answer = std::make_shared<IconAnswer>();
    good.responder = answer;
    good.app = &app;
    ASSERT_TRUE(handle_invoke(std::move(good), larkspur::tests::shared_services()));
    // The call must resolve with a JSON string starting with the data URL prefix; rfind at 0
    // checks only that prefix.
    EXPECT_EQ(answer->wait().rfind("r\"data:image/png;base64,", 0), 0u);
}
