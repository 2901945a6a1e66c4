// Start-up order: the background threads and the first hotkey synchronisation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <fstream>

#include "app/setup.h"
#include "commands/recorder/state.h"
#include "commands/workflows.h"
#include "fake_app.h"
#include "fakes/fake_global_shortcuts.h"
#include "fakes/held_threads.h"
#include "platform/backend.h"
#include "support/diag.h"

using namespace larkspur;

namespace {

// A platform::App with no windows that drops events, runs main-thread work inline, and reports a
// data directory chosen by the test.
class QuietApp : public platform::App {
public:
    void deliver_event(const std::string&, const std::string&) override {}
    Result<std::filesystem::path> app_data_dir() const override { return dir; }
    platform::Window* window(std::string_view) override { return nullptr; }
    // Calls fn straight away on the caller's thread, so anything setup_app hands to the main
    // thread is finished before setup_app returns.
    void run_on_main(std::function<void()> fn) override { fn(); }
    std::filesystem::path dir;
};

// Every thread start-up asks for, the recorder's included, lands in one list and none runs.
struct HeldStartUpThreads {
    // Names of the threads that were asked for, in the order they were asked for.
    std::vector<std::string> names() { return held.threads->names(); }
    ::fakes::ScopedHeldThreads held;
    AppParts parts;  // a fresh recorder
};

// The expected start-up order, the two recorder threads last.
const std::vector<std::string> kStartUpThreads{"capture-monitor", "local-http-bridge", "scheduler", "recorder-tap",
                                               "recorder-poller"};

}  // namespace

TEST(Setup, StartsTheThreadsInOrder) {
    QuietApp app;
    // The process id keeps parallel runs apart. The directory is removed first so start-up begins
    // with no data directory, and removed again afterwards.
    app.dir = std::filesystem::temp_directory_path() / ("larkspur-setup-" + std::to_string(::getpid()));
    std::filesystem::remove_all(app.dir);
    HeldStartUpThreads threads;
    setup_app(app, threads.parts);
    EXPECT_EQ(threads.names(), kStartUpThreads);
    std::filesystem::remove_all(app.dir);
}

TEST(Setup, AnUnreadableStoreIsReportedAndStartUpGoesOn) {
    larkspur::fakes::FakeApp app;
    std::filesystem::create_directories(app.data_dir());
    // The id is an integer where a string is expected, so loading the store fails while the
    // hotkeys are being synchronised.
    std::ofstream(app.data_dir() / "workflows.json") << "[\n  {\"id\": 1}\n]";
    HeldStartUpThreads threads;
    diag::Capture capture;
    setup_app(app, threads.parts);
    EXPECT_EQ(threads.names(), kStartUpThreads);
    auto lines = capture.out();
    ASSERT_EQ(lines.size(), 1u);
    // The column number is not pinned, so only the message prefix is compared, using rfind at
    // position 0. All start-up threads are still asked for.
    EXPECT_EQ(lines[0].rfind("Failed to sync global shortcuts: load_workflows: invalid type: integer `1`, expected a string at line 2 column ", 0), 0u) << lines[0];
}

TEST(Setup, FromThenOnASaveReregistersTheHotkeys) {
    larkspur::fakes::FakeApp app;
    auto facility = std::make_shared<larkspur::testing::FakeShortcuts>();
    // Puts the fake shortcuts facility in place as the backend for the rest of this test.
    platform::ScopedBackend<platform::GlobalShortcuts> in_place(facility);
    HeldStartUpThreads threads;
    diag::Capture quiet;
    setup_app(app, threads.parts);
    // Start-up registers the hotkeys once.
    EXPECT_EQ(facility->sets, 1);
    SavedWorkflow w;
    w.id = "w";
    w.name = "W";
    w.hotkey = WorkflowHotkey{};
    w.hotkey->enabled = true;
    w.hotkey->key = "k";
    w.hotkey->modifiers = {"ctrl"};
    // The save alone triggers a second registration, and ctrl with key "k" becomes the chord
    // "Control+KeyK".
    ASSERT_TRUE(save_workflows(app, {w}).ok());
    EXPECT_EQ(facility->sets, 2);
    EXPECT_EQ(facility->chords, std::vector<std::string>{"Control+KeyK"});
    // Clears the after-save resync, so saves in later tests no longer reach this test's facility.
    set_resync_after_save(nullptr);
}

TEST(Setup, SavesCutShortByACrashLeaveNoTemporaryFilesBehind) {
    namespace fs = std::filesystem;
    larkspur::fakes::FakeApp app;
    const fs::path dir = app.data_dir();
    fs::create_directories(dir);
    // An hour old, which makes a planted file count as stale.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto plant = [&](const std::string& name, bool old) {
        std::ofstream(dir / name) << "[half a sa";
        if (old) fs::last_write_time(dir / name, old_time);
    };
    plant("workflows.json.tmp-Ab12Cd", true);  // a crashed save's
    plant("workflows.json.tmp-Zz9yX8", false); // may be a save going on elsewhere right now
    plant("workflows.json.tmp-long123", true); // not our pattern
    plant("notes.json.tmp-Ab12Cd", true);
    plant("workflows.json.tmp-Held01", true);  // a writer holds it
    // Holding an exclusive flock on this temporary file makes it look like a save still being
    // written.
    const int held = ::open((dir / "workflows.json.tmp-Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::ofstream(app.root() / "elsewhere") << "precious";
    fs::last_write_time(app.root() / "elsewhere", old_time);
    // A link with a matching name points outside the data directory, at an old file that must
    // survive.
    fs::create_symlink(app.root() / "elsewhere", dir / "workflows.json.tmp-Link01");
    fs::create_directory(dir / "workflows.json.tmp-Dir001");
    auto names = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    };
    // Only workflows.json.tmp-Ab12Cd should go. It is old, a regular file, unlocked, and matches
    // the six-character suffix. The rest are too new, have a seven-character suffix, belong to
    // another store, are locked, are a link, or are a directory.
    const std::set<std::string> kept{"workflows.json.tmp-Zz9yX8", "workflows.json.tmp-long123", "notes.json.tmp-Ab12Cd",
                                     "workflows.json.tmp-Held01", "workflows.json.tmp-Link01", "workflows.json.tmp-Dir001"};

    HeldStartUpThreads threads;
    diag::Capture quiet;
    setup_app(app, threads.parts);
    EXPECT_EQ(names(), kept);
    EXPECT_TRUE(fs::exists(app.root() / "elsewhere"));

    // Before a save too, once the writer has let go.
    ::close(held);
    // With the lock released, the sweep before a save also removes Held01, and the save writes
    // workflows.json.
    ASSERT_TRUE(save_workflows(app, {}).ok());
    auto after = kept;
    after.erase("workflows.json.tmp-Held01");
    after.insert("workflows.json");
    EXPECT_EQ(names(), after);
}
