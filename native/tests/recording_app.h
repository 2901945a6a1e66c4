#pragma once
// An application handle that only records the events delivered to it, for the trigger tests.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/app.h"

namespace larkspur::testing {

class RecordingApp : public platform::App {
public:
    void deliver_event(const std::string& name, const std::string& payload) override {
        std::lock_guard<std::mutex> g(lock);
        events.emplace_back(name, payload);
    }
    Result<std::filesystem::path> app_data_dir() const override { return err("no data dir here"); }
    platform::Window* window(std::string_view) override { return nullptr; }
    void run_on_main(std::function<void()> fn) override { fn(); }
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> events;
};

}  // namespace larkspur::testing
