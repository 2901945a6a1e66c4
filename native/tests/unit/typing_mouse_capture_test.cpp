/*
 * Drives the keyboard, mouse and coordinate-capture commands against a FakeDesktop that journals
 * each event source, posted event and pause. Typing is checked for chunk size and the final pause.
 * Mouse clicks are checked for the event types chosen from the held buttons and for the point read
 * back after the move. Capture is checked for arming, the Command-C click rule, tap re-enabling,
 * and the monitor that waits for Accessibility trust. RecordingApp keeps the emitted events for
 * take().
 */
#include <gtest/gtest.h>

#include "commands/automation.h"
#include "commands/automation/capture.h"
#include "commands/automation/keycodes.h"
#include "fakes/fake_desktop.h"

using namespace larkspur;
using fakes::FakeDesktop;

TEST(Typing, ChunksOfTwentyScalarsOneKeyDownEach) {
    FakeDesktop desk;
    fakes::RecordingApp app;
    std::string text;
    // Nineteen ASCII letters plus one emoji make the first twenty scalars, which is 21 UTF-16
    // units. The 25 accented letters then split into chunks of 20 and 5.
    for (int i = 0; i < 19; ++i) text += "a";
    text += "\xF0\x9F\x98\x80";  // one scalar, two UTF-16 units
    for (int i = 0; i < 25; ++i) text += "\xC3\xA9";
    auto r = simulate_keyboard_input(app, text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Successfully typed keyboard sequence: " + text);
    ASSERT_EQ(desk.input->chunks.size(), 3u);
    EXPECT_EQ(desk.input->chunks[0], std::u16string(19, u'a') + u"\U0001F600");
    EXPECT_EQ(desk.input->chunks[1], std::u16string(20, u'\u00e9'));
    EXPECT_EQ(desk.input->chunks[2], std::u16string(5, u'\u00e9'));
    // One event source, then one key event per chunk reporting its UTF-16 unit count, then a
    // single pause after all chunks.
    EXPECT_EQ(desk.journal(), (std::vector<std::string>{"source", "key type=10 vk=0 flags=0x0 units=21",
                                                        "key type=10 vk=0 flags=0x0 units=20",
                                                        "key type=10 vk=0 flags=0x0 units=5", "sleep 2"}));
}

TEST(Typing, EmptyTextStillPausesAndRefusalsComeFirst) {
    FakeDesktop desk;
    fakes::RecordingApp app;
    // Empty text still creates the source and pauses, with no key events.
    EXPECT_EQ(*type_text(""), "Successfully typed keyboard sequence: ");
    EXPECT_EQ(desk.journal(), (std::vector<std::string>{"source", "sleep 2"}));
    desk.input->fail_keyboard_create_at = 0;
    EXPECT_FALSE(type_text("x").ok());  // an error text, never an abort
    // Without Accessibility trust, each command returns its own permission message.
    desk.untrusted();
    EXPECT_EQ(type_text("x").error(),
              "Accessibility permission is required for keyboard input. Enable it in System Settings.");
    EXPECT_EQ(move_and_click_mouse(app, 1, 2, "left").error(),
              "Accessibility permission is required for mouse control. Enable it in System Settings.");
    desk.journal();
    EXPECT_TRUE(desk.journal().empty());
}

TEST(Mouse, MoveFollowsHeldButtonsThenClicksAtTheReadBackPoint) {
    struct Case {
        uint32_t held;
        std::string button;
        uint32_t move_type, down, up;
        const char* name;
    } cases[] = {
        {0, "right", 5, 3, 4, "Right"}, {0, "RIGHT", 5, 3, 4, "Right"},  {1, "middle", 6, 1, 2, "Left"},
        {2, "", 7, 1, 2, "Left"},       {3, "right ", 6, 1, 2, "Left"}, {0, "Left", 5, 1, 2, "Left"},
    };
    // Held bits decide the move event type, with bit 1 winning over bit 2 when both are held. Only
    // right, in any case but without spaces, selects Right; everything else, empty and middle
    // included, clicks Left.
    for (const auto& c : cases) {
        FakeDesktop desk;
        fakes::RecordingApp app;
        desk.input->buttons = c.held;
        desk.input->pointer = {0, 7};  // where the system clamped the move
        // The move goes to the requested point, but press and release land where the pointer was
        // read back. The reply still quotes the requested coordinates.
        auto r = move_and_click_mouse(app, -5, 7, c.button);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, std::string("Successfully moved to (-5, 7) and triggered ") + c.name);
        // Button index used in the click events: 1 for Right, 0 otherwise.
        int b = std::string(c.name) == "Right" ? 1 : 0;
        EXPECT_EQ(desk.journal(),
                  (std::vector<std::string>{"source", fmt::format("mouse type={} at=-5,7 button={} clicks=0", c.move_type,
                                                                  (c.held & 1) ? 0 : (c.held & 2) ? 1 : 0),
                                            "sleep 150", fmt::format("mouse type={} at=0,7 button={} clicks=1", c.down, b),
                                            fmt::format("mouse type={} at=0,7 button={} clicks=1", c.up, b)}))
            << c.button;
    }
    FakeDesktop desk;
    fakes::RecordingApp app;
    // A refused event source makes the command fail.
    desk.input->refuse_source = true;
    EXPECT_FALSE(move_and_click_mouse(app, 1, 1, "left").ok());
}

namespace {
// Builds a tap event from a type, a location and modifier flags.
platform::TapEvent click(uint32_t type, double x, double y, uint64_t flags) {
    platform::TapEvent e;
    e.type = type;
    e.location = {x, y};
    e.flags = flags;
    return e;
}
}  // namespace

TEST(Capture, ArmAndCancelEmitAndPrint) {
    capture::CaptureState state;
    fakes::RecordingApp app;
    // Repeated arming or cancelling gives the same reply, yet each call still prints its line and
    // emits its event.
    testing::internal::CaptureStdout();
    EXPECT_EQ(*start_capture(app, state), "Coordinate capture mode started.");
    EXPECT_TRUE(state.COORDINATE_CAPTURE_ARMED.load());
    EXPECT_EQ(*start_capture(app, state), "Coordinate capture mode started.");
    EXPECT_EQ(*cancel_capture(app, state), "Coordinate capture mode cancelled.");
    EXPECT_FALSE(state.COORDINATE_CAPTURE_ARMED.load());
    EXPECT_EQ(*cancel_capture(app, state), "Coordinate capture mode cancelled.");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Coordinate capture active via manual trigger\nCoordinate capture active via manual trigger\n"
              "Coordinate capture cancelled\nCoordinate capture cancelled\n");
    using E = std::pair<std::string, std::string>;
    EXPECT_EQ(app.take(), (std::vector<E>{{"capture-started", "null"}, {"capture-started", "null"},
                                          {"capture-cancelled", "null"}, {"capture-cancelled", "null"}}));
}

TEST(Capture, OnlyCommandCClickWhileArmedCapturesOnce) {
    capture::CaptureState state;
    FakeDesktop desk;
    fakes::RecordingApp app;
    fakes::FakeTap tap;
    int enables = 0;
    tap.enables = &enables;
    // Each delivery hands one event straight to the click handler.
    auto deliver = [&](const platform::TapEvent& e) { capture::on_capture_click(app, state, tap, e); };

    testing::internal::CaptureStdout();
    desk.input->keys_down = {*keys::vk_of("KeyC")};
    deliver(click(platform::kLeftMouseDown, 100, 200, platform::kFlagCommand));  // disarmed: only that stops it
    state.COORDINATE_CAPTURE_ARMED = true;
    desk.input->keys_down = {};
    deliver(click(platform::kLeftMouseDown, 1, 1, platform::kFlagCommand));  // C not held
    desk.input->keys_down = {*keys::vk_of("KeyC")};
    deliver(click(platform::kLeftMouseDown, 1, 1, 0));                         // no Command
    deliver(click(platform::kRightMouseDown, 1, 1, platform::kFlagCommand));  // not a left press
    EXPECT_TRUE(state.COORDINATE_CAPTURE_ARMED.load());
    // The first qualifying click: Command with an extra modifier still counts. It prints and emits
    // the point, then disarms.
    deliver(click(platform::kLeftMouseDown, 10.5, -3, platform::kFlagCommand | platform::kFlagShift));
    EXPECT_FALSE(state.COORDINATE_CAPTURE_ARMED.load());
    deliver(click(platform::kLeftMouseDown, 100, 200, platform::kFlagCommand));  // disarmed again
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Global click captured coordinates: X=10.5, Y=-3\n");
    using E = std::pair<std::string, std::string>;
    // Stdout shows -3 while the emitted JSON writes -3.0, so the two formats differ for whole
    // numbers.
    EXPECT_EQ(app.take(), (std::vector<E>{{"coordinate-captured", "{\"x\":10.5,\"y\":-3.0}"}}));

    // A switched-off tap is switched on again.
    deliver(click(platform::kTapDisabledByTimeout, 0, 0, 0));
    // A timeout-disabled event re-enables the tap once.
    EXPECT_EQ(enables, 1);
}

TEST(Capture, MonitorWaitsForTrustThenRunsItsTap) {
    capture::CaptureState state;
    FakeDesktop desk;
    fakes::RecordingApp app;
    // Two refusals and then trust mean three checks in all, with a five-second pause after each
    // refusal.
    desk.trust->assign({false, false});
    desk.input->keys_down = {*keys::vk_of("KeyC")};
    desk.taps->events = {click(platform::kLeftMouseDown, 100, 200, platform::kFlagCommand)};
    state.COORDINATE_CAPTURE_ARMED = true;
    testing::internal::CaptureStdout();
    // Returns once the fake tap has delivered its one click and printed the stopped line. The
    // click is captured because capture is armed.
    run_mouse_capture_monitor(app, state);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string wait =
        "Waiting for Accessibility permission before starting mouse capture monitor... (Retrying in 5s)\n";
    EXPECT_EQ(out, wait + wait + "Accessibility permission confirmed. Starting mouse capture monitor...\n" +
                       "Global click captured coordinates: X=100, Y=200\n" +
                       "Mouse capture tap stopped; coordinate capture is unavailable until the next start.\n");
    EXPECT_EQ(*desk.trust_asked, 3);
    EXPECT_EQ(desk.journal(), (std::vector<std::string>{"sleep 5000", "sleep 5000"}));
    // Exactly one tap was created, and its event mask is recorded here.
    EXPECT_EQ(desk.taps->masks, std::vector<uint64_t>{2});
    EXPECT_EQ(app.take().size(), 1u);

    // When the tap cannot be created, the monitor prints its failure line and returns. Trust is
    // already granted, so no wait line appears.
    desk.taps->refuse = true;
    testing::internal::CaptureStdout();
    run_mouse_capture_monitor(app, state);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Accessibility permission confirmed. Starting mouse capture monitor...\n"
              "Could not start mouse capture tap. Check Accessibility permission for event taps.\n");
    fakes::RecordingApp app2;
    testing::internal::CaptureStdout();
    // Capture can still be armed after the monitor has stopped.
    EXPECT_EQ(*start_capture(app2, state), "Coordinate capture mode started.");  // arming still works
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app2.take().size(), 1u);
}
