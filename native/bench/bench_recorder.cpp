// The session recorder's pipeline: a burst of 5,000 key chords handed to the tap's callback as fast as the
// tap could deliver them, timed until the writer has appended the last one (the stop waits for that), and
// every one of them counted in events.jsonl and in the events sent to the page. Goal: 20,000 events/s or
// more with nothing dropped.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "commands/recorder.h"
#include "commands/recorder/tap.h"
#include "platform/backend.h"
#include "platform/linux/backends.h"
#include "platform/threads.h"

using namespace larkspur;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr int kEvents = 5000;
constexpr double kGoal = 20000;

class BenchApp : public platform::App {
public:
    explicit BenchApp(fs::path dir) : dir_(std::move(dir)) {}
    void deliver_event(const std::string& name, const std::string&) override {
        if (name == "recording-event") ++live;
    }
    Result<fs::path> app_data_dir() const override { return dir_; }
    platform::Window* window(std::string_view) override { return nullptr; }
    void run_on_main(std::function<void()> fn) override { fn(); }
    std::atomic<int> live{0};

private:
    fs::path dir_;
};

struct NullTap : platform::EventTap {
    void run_for(std::chrono::milliseconds) override {}
    void run() override {}
    void enable() override {}
};

// The recorder's tap and poller never start (the callback is driven here); every other thread does.
struct NoTapOrPoller : platform::ThreadStarter {
    Status start(const char* name, std::function<void()> body) override {
        const std::string_view n = name;
        if (n == "recorder-tap" || n == "recorder-poller") return ok_status();
        return real->start(name, std::move(body));
    }
    std::shared_ptr<platform::ThreadStarter> real = platform::make_detached_thread_starter();
};

}  // namespace

int main() {
    platform::linux_desktop::install_backends();
    std::string pattern = (fs::temp_directory_path() / "larkspur-bench-recorder-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    // The frontmost application comes from osascript, cached for 349 ms as on the Mac: the recording
    // stand-in answers it here.
    fs::create_directories(root / "bin");
    fs::create_symlink(fs::read_symlink("/proc/self/exe").parent_path() / "fake_tool", root / "bin" / "osascript");
    ::setenv("PATH", ((root / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    ::setenv("FAKE_OSASCRIPT_STDOUT", "Bench\n", 1);
    ::unsetenv("LARKSPUR_FAKE_LOG");
    // The callback is driven here; no tap or poller of the recorder's own.
    platform::install_backend<platform::ThreadStarter>(std::make_shared<NoTapOrPoller>());

    BenchApp app(root / "data");
    recorder::Recorder rec;
    auto started = start_session_recording(rec, app);
    if (!started.ok()) {
        std::printf("bench_recorder: start failed: %s\n", started.error().c_str());
        return 1;
    }
    NullTap tap;
    const int before = app.live.load();
    auto t0 = clock_type::now();
    for (int i = 0; i < kEvents; ++i) {
        platform::TapEvent e;
        e.type = platform::kKeyDown;
        e.vk = uint16_t(i % 26);
        e.flags = platform::kFlagCommand;
        e.unicode = std::u16string(1, char16_t(u'a' + i % 26));
        recorder::handle_recorder_tap_event(rec, app, tap, e);
    }
    auto stopped = stop_session_recording(rec, app);
    double s = std::chrono::duration<double>(clock_type::now() - t0).count();
    if (!stopped.ok()) {
        std::printf("bench_recorder: stop failed: %s\n", stopped.error().c_str());
        return 1;
    }
    int written = 0;
    for (const auto& dir : fs::directory_iterator(root / "data" / "recordings")) {
        std::ifstream in(dir.path() / "events.jsonl");
        for (std::string line; std::getline(in, line);)
            if (line.find("\"type\":\"key_chord\"") != std::string::npos) ++written;
    }
    const int live = app.live.load() - before;
    const double rate = kEvents / s;
    const int dropped = (kEvents - written) + (kEvents - live);
    std::printf("bench_recorder: %d tap events recorded in %.1f ms (to the last line appended): %.0f events/s; "
                "written %d, sent to the page %d, dropped %d (goal >= %.0f/s with none dropped: %s)\n",
                kEvents, s * 1000, rate, written, live, dropped, kGoal, rate >= kGoal && dropped == 0 ? "met" : "NOT met");
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
