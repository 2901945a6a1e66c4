// Texts from the page that end up as program arguments or inside generated scripts: none can pass for an
// option, none is cut short at a NUL, and a selector with line breaks reaches the page exactly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/apps.h"
#include "commands/system/actions.h"
#include "commands/web.h"
#include "fake_app.h"
#include "fakes/tool_fakes.h"
#include "json/json.h"
#include "standins/literals.h"
#include "support/diag.h"

using namespace larkspur;
using namespace larkspur::testing;

namespace {

// Shared tail of every NUL error below; only the prefix differs per command, so one constant keeps
// all three cases on the same wording.
const std::string kNul = "a text holds a NUL character, which cannot be passed to a program";

// Flattens a result into one string, with errors prefixed, so each case compares success and
// failure through a single expected answer.
std::string text_of(const Result<std::string>& r) { return r.ok() ? *r : "error: " + r.error(); }

}  // namespace

TEST(SmuggledOptions, ProgramArgumentsAreTakenForWhatTheyAre) {
    // One fake tool is named like an option. If the shell command were parsed as flags, that
    // program would never run, so its canned output proves it was started.
    ToolFakes fakes({"qlmanage", "osascript", "-hello"});
    fakes.env.set("FAKE__HELLO_STDOUT", "hi from -hello\n");
    fakes::FakeApp app;
    diag::Capture quiet;
    // Maps an absent icon to the text null, so every case returns a string.
    auto icon = [](const std::string& path) -> Result<std::string> {
        auto r = get_app_icon(path);
        if (!r) return err(r.error());
        return r->value_or("null");
    };
    const struct {
        const char* what;
        std::function<Result<std::string>()> run;
        std::string answer;
        std::vector<std::vector<std::string>> calls;
    } cases[] = {
        {"an icon path that is an option", [&] { return icon("-t"); },
         "error: The application path must be absolute: -t", {}},
        {"a relative icon path", [&] { return icon("Safari.app"); },
         "error: The application path must be absolute: Safari.app", {}},
        {"a shell command that begins with a dash", [&] { return execute_shell_command(app, "-hello world"); },
         "hi from -hello\n", {{"-hello", "world"}}},
        {"a NUL in a shell command", [&] { return execute_shell_command(app, std::string("echo a\0b", 8)); },
         "error: Failed to execute command: " + kNul, {}},
        {"a NUL in a notification", [&] { return show_notification(app, "T", std::string("a\0b", 3)); },
         "error: Failed to show notification: " + kNul, {}},
        {"a NUL in an address", [&] { return web_navigate(app, "chrome", std::string("https://a\0.example", 18), false); },
         "error: Execution failed: " + kNul, {}},
    };
    for (const auto& c : cases) {
        // Only the calls made after this point belong to the case. Slicing from here keeps earlier
        // cases out of the comparison, and an empty expected list means no process was started.
        const size_t before = fakes.calls().size();
        EXPECT_EQ(text_of(c.run()), c.answer) << c.what;
        auto calls = fakes.calls();
        EXPECT_EQ(std::vector<std::vector<std::string>>(calls.begin() + long(before), calls.end()), c.calls) << c.what;
    }
}

TEST(SmuggledOptions, ASelectorWithLineBreaksReachesThePageExactly) {
    ToolFakes fakes({"osascript"});
    fakes::FakeApp app;
    diag::Capture quiet;
    // Each selector holds a line break that a JavaScript string literal may not hold raw, or a
    // backslash that must survive escaping.
    for (const std::string selector : {"a\nb", "[title=\"x\r\ny\"]", "p\u2028q\u2029", "back\\slash"}) {
        ASSERT_TRUE(web_extract(app, "chrome", "text", selector, "none").ok());
        const auto calls = fakes.calls();
        // The three arguments are osascript, -e and the script, so the page code sits in the
        // third.
        ASSERT_EQ(calls.back().size(), 3u);
        auto page = standins::literal_after(calls.back()[2], "execute javascript \"");
        ASSERT_TRUE(page) << calls.back()[2];
        // The JavaScript literal holds no raw line break, and it reads back as the selector.
        const size_t open = page->find("var s=\"") + 6;
        size_t end = open + 1;
        while (end < page->size() && (*page)[end] != '"') end += (*page)[end] == '\\' ? 2 : 1;
        const std::string literal = page->substr(open, end + 1 - open);
        EXPECT_EQ(literal.find_first_of("\r\n"), std::string::npos) << literal;
        EXPECT_EQ(literal.find("\u2028"), std::string::npos) << literal;
        EXPECT_EQ(literal.find("\u2029"), std::string::npos) << literal;
        auto parsed = json::parse(literal);
        ASSERT_TRUE(std::holds_alternative<json::Value>(parsed)) << literal;
        EXPECT_EQ(std::get<json::Value>(parsed).as_string(), selector);
    }
}
