#pragma once
// A trust seam for unit tests: answers what the test sets and counts the prompts it was asked for.
#include <atomic>
#include <memory>

#include "platform/permissions.h"

namespace larkspur::testing {

struct FakePermissionsState {
    std::atomic<bool> trusted{false};
    std::atomic<bool> capture{false};
    std::atomic<bool> capture_after_request{false};
    std::atomic<int> accessibility_prompts{0};
    std::atomic<int> accessibility_checks{0};
    std::atomic<int> capture_requests{0};
};

class FakePermissions : public platform::Permissions {
public:
    explicit FakePermissions(std::shared_ptr<FakePermissionsState> s) : s_(std::move(s)) {}
    bool accessibility_trusted(bool prompt) override {
        ++s_->accessibility_checks;
        if (prompt) ++s_->accessibility_prompts;
        return s_->trusted;
    }
    bool screen_capture_allowed() override { return s_->capture; }
    bool request_screen_capture() override {
        ++s_->capture_requests;
        if (s_->capture_after_request) s_->capture = true;
        return s_->capture;
    }

private:
    std::shared_ptr<FakePermissionsState> s_;
};

}  // namespace larkspur::testing
