// Input under Xvfb: characters per second of simulate_keyboard_input on a 2,000-character text, counted
// until a real client has received every character, and the time of one simulate_shortcut call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../tests/x11/client.h"
#include "commands/automation.h"
#include "platform/linux/backends.h"
#include "support/diag.h"

using namespace larkspur;
using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

class BenchApp : public platform::App {
public:
    void deliver_event(const std::string&, const std::string&) override {}
    Result<std::filesystem::path> app_data_dir() const override { return err("none"); }
    platform::Window* window(std::string_view) override { return nullptr; }
    void run_on_main(std::function<void()> fn) override { fn(); }
};

std::string make_text(const std::vector<std::string>& pieces, size_t scalars) {
    std::string out;
    for (size_t i = 0; i < scalars; ++i) out += pieces[i % pieces.size()];
    return out;
}

void typing(BenchApp& app, const char* label, const std::string& text, size_t count) {
    x11test::Client client;
    auto start = clock_type::now();
    auto r = type_text(text);
    bool all = client.wait([&](auto&, auto&, auto& typed) { return typed.size() >= text.size(); }, 60000ms);
    double s = std::chrono::duration<double>(clock_type::now() - start).count();
    std::string got = client.text();
    size_t lost = 0;
    if (got != text) lost = text.size() > got.size() ? text.size() - got.size() : 1;
    std::printf("bench_input: simulate_keyboard_input, %zu characters (%s): %.3f s, %.0f characters/s, %s%s\n", count,
                label, s, count / s, lost ? "CHARACTERS LOST" : "none lost", r.ok() ? "" : " (command failed)");
    (void)all;
}

}  // namespace

int main() {
    platform::linux_desktop::install_backends();
    if (!XOpenDisplay(nullptr)) {
        std::printf("bench_input: no X display\n");
        return 1;
    }
    BenchApp app;
    std::vector<std::string> ascii;
    for (char c : std::string("The quick brown fox jumps over the lazy dog, 0123456789! ")) ascii.push_back(std::string(1, c));
    typing(app, "ASCII", make_text(ascii, 2000), 2000);
    typing(app, "mixed, 1 in 4 outside the keymap",
           make_text({"a", "\xC3\xA9", "b", "c", "d", "\xE2\x9C\x93", "e", "f"}, 2000), 2000);

    std::vector<double> ms;
    {
        diag::Capture quiet;  // the report box of each call
        for (int i = 0; i < 5; ++i) {
            auto start = clock_type::now();
            auto r = simulate_shortcut(app, {"ctrl", "shift"}, "k", std::string("KeyK"));
            ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
            if (!r.ok()) std::printf("bench_input: simulate_shortcut failed: %s\n", r.error().c_str());
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("bench_input: simulate_shortcut with two modifiers: median %.1f ms (min %.1f, max %.1f) over 5 calls\n",
                ms[2], ms.front(), ms.back());
    return 0;
}
