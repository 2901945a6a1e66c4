// What the recorder's queries of the stand-in perform: the focused element and whether it is a secure
// field, from the accessibility bus, and the active tab of the browser. The recorder's script forms
// are added to the table with the recorder itself; these are their performers.
#include <gtest/gtest.h>

#include "standins/desktop_support.h"
#include "standins/performers.h"
#include "standins/x11_windows.h"

namespace larkspur {
namespace {

using namespace std::chrono_literals;
using standins::Request;
using testing::Background;
using testing::eventually;

// The form window, active, with the named field focused.
class FormWindow {
public:
    explicit FormWindow(const char* field) : proc_({LARKSPUR_TEST_BIN_DIR "/form_window", field}) {
        auto ready = proc_.line(20s);
        if (!ready || !ready->starts_with("ready ")) throw std::runtime_error("form_window did not start");
        const unsigned long id = std::stoul(ready->substr(6), nullptr, 16);
        auto desktop = standins::Desktop::open();
        for (auto& c : desktop->clients())
            if (c.id == id) desktop->activate(c);
        if (!eventually([&] { return desktop->is_active(id); })) throw std::runtime_error("form_window not active");
    }

private:
    Background proc_;
};

std::string focused() { return standins::focused_element(Request{}).out; }
std::string secure() { return standins::secure_field_focused(Request{}).out; }

TEST(AccessibilityQueries, TheFocusedFieldOfTheFrontApplication) {
    FormWindow form("text");
    EXPECT_TRUE(eventually([] { return focused() == "text\tSearch\n"; })) << focused();
    EXPECT_EQ(secure(), "no\n");
}

TEST(AccessibilityQueries, APasswordFieldIsSecureAndItsTextIsNeverRead) {
    FormWindow form("password");
    EXPECT_TRUE(eventually([] { return secure() == "yes\n"; }));
    const std::string f = focused();
    EXPECT_TRUE(f.starts_with("password text\t")) << f;
    EXPECT_EQ(f.find("hunter2"), std::string::npos);
}

TEST(AccessibilityQueries, WithoutTheBusTheAnswersAreUnknown) {
    FormWindow form("text");
    auto empty = testing::make_temp_dir("no-bus");
    testing::ScopedEnv env;
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    env.set("XDG_RUNTIME_DIR", empty.string());
    EXPECT_EQ(focused(), "");
    EXPECT_EQ(secure(), "no\n");
    std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace larkspur
