// The clipboard forms through the core: the image check reads what the clipboard's owner offers, and
// web_extract's clipboard output makes the stand-in the owner of the text.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "commands/clipboard.h"
#include "scripts/page.h"
#include "fake_app.h"
#include "runners/runners.h"
#include "standins/desktop_support.h"
// Last: its macros (None, Status, Bool) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace larkspur {
namespace {

using testing::eventually;

// Owns the clipboard, offering the given targets (each answered with a few bytes), until destroyed.
class ClipboardOwner {
public:
    // Uses a connection of its own and an unmapped 1×1 window to claim CLIPBOARD. XSync makes sure
    // the server has recorded the ownership before the constructor returns and the test asks.
    explicit ClipboardOwner(std::vector<std::string> targets) : targets_(std::move(targets)) {
        d_ = XOpenDisplay(nullptr);
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
        XSetSelectionOwner(d_, clipboard_, w_, CurrentTime);
        XSync(d_, False);
        thread_ = std::thread([this] { serve(); });
    }
    // stop_ is checked at least every 20 ms by serve, so the join is quick. The display is closed
    // only after the thread that uses it has ended, which also gives up ownership.
    ~ClipboardOwner() {
        stop_ = true;
        thread_.join();
        XCloseDisplay(d_);
    }

private:
    // Answers TARGETS with an atom list: TARGETS first, then each given target. Any other target
    // gets the four bytes "data", typed as the requested target, which is what clipboard_text
    // reads back later.
    void serve() {
        const Atom targets = XInternAtom(d_, "TARGETS", False);
        std::vector<Atom> offered{targets};
        for (const auto& t : targets_) offered.push_back(XInternAtom(d_, t.c_str(), False));
        while (!stop_) {
            // The 20 ms poll timeout bounds how long a stop request waits. XPending then drains
            // every queued event.
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            ::poll(&p, 1, 20);
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type != SelectionRequest) continue;
                const auto& q = e.xselectionrequest;
                // The reply repeats the request's fields, so the requestor finds the data in the
                // property it named.
                XSelectionEvent r{};
                r.type = SelectionNotify;
                r.requestor = q.requestor;
                r.selection = q.selection;
                r.target = q.target;
                r.time = q.time;
                r.property = q.property;
                // Format 32 with a count of atoms: for {"image/png", "text/html"} that is 3
                // (TARGETS, image/png, text/html).
                if (q.target == targets)
                    XChangeProperty(d_, q.requestor, q.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(offered.data()), int(offered.size()));
                else
                    XChangeProperty(d_, q.requestor, q.property, q.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>("data"), 4);
                XSendEvent(d_, q.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&r));
                XFlush(d_);
            }
        }
    }

    std::vector<std::string> targets_;
    Display* d_ = nullptr;
    Window w_ = 0;
    Atom clipboard_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The clipboard's text as UTF8_STRING, asked of whoever owns it.
std::optional<std::string> clipboard_text() {
    Display* d = XOpenDisplay(nullptr);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom into = XInternAtom(d, "TEST_INTO", False);
    // Asks the owner to convert CLIPBOARD to UTF8_STRING into TEST_INTO on w; the owner signals
    // the result with a SelectionNotify.
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False), into, w, CurrentTime);
    XFlush(d);
    std::optional<std::string> out;
    // eventually's result is ignored: with no reply within 30 s, out stays nullopt.
    eventually([&] {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != SelectionNotify) continue;
            out = "";
            // A refused conversion (property None) gives "", not nullopt.
            if (e.xselection.property == None) return true;
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            // Reads up to 1<<20 32-bit units; True deletes the property after the read.
            XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data);
            if (data) {
                out->assign(reinterpret_cast<char*>(data), n);
                XFree(data);
            }
            return true;
        }
        return false;
    });
    XCloseDisplay(d);
    return out;
}

class ClipboardTest : public ::testing::Test {
protected:
    testing::StandInsOnPath path_;
    fakes::FakeApp app_;
};

// The first owner offers image/png, so the check is true. The second offers only text kinds, so it
// is false. The inner scopes destroy each owner before the next one starts.
TEST_F(ClipboardTest, TheImageCheckReadsTheOfferedKinds) {
    {
        ClipboardOwner image({"image/png", "text/html"});
        EXPECT_EQ(clipboard_has_image(app_).value(), true);
    }
    {
        ClipboardOwner text({"UTF8_STRING", "text/plain;charset=utf-8", "TIMESTAMP"});
        EXPECT_EQ(clipboard_has_image(app_).value(), false);
    }
    // Nobody owns it once the owner has gone.
    EXPECT_EQ(clipboard_has_image(app_).value(), false);
}

TEST_F(ClipboardTest, SetTheClipboardMakesTheTextTheClipboards) {
    // Quotes, backslashes and non-ASCII text must come back byte for byte from the clipboard.
    const std::string text = "{\n  \"text\": \"주문 \\\"목록\\\" \\\\ done\"\n}";
    ASSERT_EQ(run_applescript(web::clipboard_script(text)).value(), "");
    EXPECT_EQ(clipboard_text(), text);
    // The stand-in's owner gives way to the next one.
    ClipboardOwner next({"image/png"});
    EXPECT_TRUE(eventually([] { return clipboard_text() == "data"; }));
}

}  // namespace
}  // namespace larkspur
