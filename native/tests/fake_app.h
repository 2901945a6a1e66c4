/*
 * Records what code under test does to the application handle and its main window, and gives each
 * FakeApp its own unique temporary folder. FakeWindow logs each request by name and answers with a
 * verdict the test can set. FakeApp logs delivered events and page scripts, answers data-folder
 * and focus queries from values the test sets, and can hold run_on_main calls until run_main_queue
 * is called. Their recorded lists and settings are guarded by each class's own mutex, and the
 * getters return copies.
 */
#pragma once
// A recording stand-in for the application handle: events delivered, window calls, a temporary data
// folder that is removed afterwards. Safe to use from several threads.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app.h"

namespace larkspur::fakes {

class FakeWindow : public platform::Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}

    std::string label() const override { return label_; }
    bool unminimize() override { return record("unminimize"); }
    bool show() override { return record("show"); }
    bool set_always_on_top(bool on) override { return record(on ? "set_always_on_top(true)" : "set_always_on_top(false)"); }
    bool set_focus() override { return record("set_focus"); }
    void activate_application() override { record("activate_application"); }

    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mu_);
        return calls_;
    }
    // What the window system answers to every request from now on.
    void set_accepts(bool accepts) {
        std::lock_guard<std::mutex> lock(mu_);
        accepts_ = accepts;
    }

private:
    // Each override goes through here, so the call list keeps the order of requests and every
    // answer is the accepts_ value at that moment.
    bool record(std::string call) {
        std::lock_guard<std::mutex> lock(mu_);
        calls_.push_back(std::move(call));
        return accepts_;
    }

    std::string label_;
    mutable std::mutex mu_;
    std::vector<std::string> calls_;
    bool accepts_ = true;
};

class FakeApp : public platform::App {
public:
    struct Event {
        std::string name;
        std::string payload;
        // Lets tests compare recorded events with expected ones directly.
        bool operator==(const Event& o) const { return name == o.name && payload == o.payload; }
    };

    FakeApp() {
        // mkdtemp replaces XXXXXX with a unique suffix and creates the folder, so separate fakes
        // do not share one. The data folder below it is only a path.
        std::string tmpl = (std::filesystem::temp_directory_path() / "larkspur-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        data_dir_ = root_ / "data" / "com.larkspur.automation";
    }
    ~FakeApp() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, ec);
    }
    FakeApp(const FakeApp&) = delete;
    FakeApp& operator=(const FakeApp&) = delete;

    // platform::App
    void deliver_event(const std::string& name, const std::string& payload_json) override {
        std::lock_guard<std::mutex> lock(mu_);
        events_.push_back({name, payload_json});
    }
    Result<std::filesystem::path> app_data_dir() const override {
        std::lock_guard<std::mutex> lock(mu_);
        if (!data_dir_error_.empty()) return err(data_dir_error_);
        return data_dir_;
    }
    // Only the label "main" finds a window, and only until remove_window is called.
    platform::Window* window(std::string_view label) override { return label == main_window_.label() && has_window_ ? &main_window_ : nullptr; }
    void run_on_main(std::function<void()> fn) override {
        {
            std::lock_guard<std::mutex> lock(mu_);
            // The lock is released before fn runs, so fn can call back into this fake without
            // deadlocking on mu_.
            if (queue_main_) {
                main_queue_.push_back(std::move(fn));
                return;
            }
        }
        fn();
    }
    bool own_window_focused() override {
        std::lock_guard<std::mutex> lock(mu_);
        return own_focus_;
    }
    std::optional<std::string> evaluate_in_page(const std::string& script, std::chrono::milliseconds) override {
        std::lock_guard<std::mutex> lock(mu_);
        page_scripts_.push_back(script);
        // The timeout is ignored. The answer is the one set by focus_own_window, or none.
        return page_answer_;
    }

    // The window has the focus, and its page answers every script with `answer` (none: no answer).
    void focus_own_window(bool focused, std::optional<std::string> answer = std::nullopt) {
        std::lock_guard<std::mutex> lock(mu_);
        own_focus_ = focused;
        page_answer_ = std::move(answer);
    }
    std::vector<std::string> page_scripts() const {
        std::lock_guard<std::mutex> lock(mu_);
        return page_scripts_;
    }

    // The temporary folder of this fake (removed with it) and the data folder inside it (not created).
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data_dir() const {
        std::lock_guard<std::mutex> lock(mu_);
        return data_dir_;
    }
    void set_data_dir(std::filesystem::path dir) {
        std::lock_guard<std::mutex> lock(mu_);
        data_dir_ = std::move(dir);
    }
    // app_data_dir() fails with this text (empty: succeeds again).
    void set_data_dir_error(std::string text) {
        std::lock_guard<std::mutex> lock(mu_);
        data_dir_error_ = std::move(text);
    }

    std::vector<Event> events() const {
        std::lock_guard<std::mutex> lock(mu_);
        return events_;
    }
    void clear_events() {
        std::lock_guard<std::mutex> lock(mu_);
        events_.clear();
    }

    FakeWindow& main_window() { return main_window_; }
    void remove_window() { has_window_ = false; }

    // By default run_on_main runs the function at once; queued, it waits for run_main_queue().
    void set_queue_main(bool queue) {
        std::lock_guard<std::mutex> lock(mu_);
        queue_main_ = queue;
    }
    size_t run_main_queue() {
        std::vector<std::function<void()>> fns;
        {
            std::lock_guard<std::mutex> lock(mu_);
            // The queue is swapped out under the lock and run afterwards, so functions queued
            // while these run wait for the next call. The return value counts only this batch.
            fns.swap(main_queue_);
        }
        for (auto& fn : fns) fn();
        return fns.size();
    }

private:
    mutable std::mutex mu_;
    std::filesystem::path root_;
    std::filesystem::path data_dir_;
    std::string data_dir_error_;
    std::vector<Event> events_;
    FakeWindow main_window_{"main"};
    bool has_window_ = true;
    bool queue_main_ = false;
    std::vector<std::function<void()>> main_queue_;
    bool own_focus_ = false;
    std::optional<std::string> page_answer_;
    std::vector<std::string> page_scripts_;
};

}  // namespace larkspur::fakes
