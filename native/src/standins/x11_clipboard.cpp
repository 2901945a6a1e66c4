// The clipboard forms on the X clipboard (the CLIPBOARD selection): what kinds of data its owner offers,
// and becoming its owner with a text.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "standins/performers.h"
#include "text/utf8.h"

namespace larkspur::standins {
namespace {

// The same limit bounds both waits that use next_event: the owner's SelectionNotify in
// offered_targets, and our own PropertyNotify in server_time.
constexpr int kAnswerWaitMs = 2'000;  // an owner that does not answer by then holds nothing we can read

// Installed so that Xlib's default handler, which exits the process on a protocol error, never
// runs; failures show up in the return values that the callers check.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Waits for the next event of the given type for our window; false when the time is up.
bool next_event(Display* d, Window w, int type, XEvent& out, int timeout_ms) {
    // The deadline is fixed once, so repeated wake-ups never extend the total wait. Events of
    // other types or for other windows are consumed and dropped.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Events that Xlib has already read into its queue are drained first, because poll on the
        // socket would not report them.
        while (XPending(d)) {
            XNextEvent(d, &out);
            if (out.type == type && out.xany.window == w) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The result of poll is not checked: a timeout, an interrupt or new data all lead back to
        // draining and to the deadline check.
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
    }
}

// The server's time now, as the selection rules want it rather than CurrentTime.
Time server_time(Display* d, Window w) {
    // Appending zero bytes leaves the property's contents unchanged, but the server still reports
    // a PropertyNotify. That event carries the server's timestamp, which is why PropertyChangeMask
    // is selected first.
    XSelectInput(d, w, PropertyChangeMask);
    const Atom a = XInternAtom(d, "LARKSPUR_TIME", False);
    XChangeProperty(d, w, a, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(d);
    XEvent e;
    // With no notification in time, the result is CurrentTime, and serve then treats no request as
    // late.
    if (next_event(d, w, PropertyNotify, e, kAnswerWaitMs)) return e.xproperty.time;
    return CurrentTime;
}

// Each call opens and closes its own display connection. The list is empty when there is no
// display, no owner, no answer within kAnswerWaitMs, a refusal, or a reply that is not in format
// 32.
std::vector<std::string> offered_targets() {
    std::vector<std::string> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    XSetErrorHandler(ignore_errors);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    if (XGetSelectionOwner(d, clipboard) != None) {
        // The request needs a requestor window to receive the property. This 1x1 window is never
        // mapped and goes away when the display is closed.
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom targets = XInternAtom(d, "TARGETS", False);
        const Atom into = XInternAtom(d, "LARKSPUR_TARGETS", False);
        // The owner stores its answer in LARKSPUR_TARGETS on w and then sends SelectionNotify; a
        // property of None in that event means it refused.
        XConvertSelection(d, clipboard, targets, into, w, CurrentTime);
        XFlush(d);
        XEvent e;
        if (next_event(d, w, SelectionNotify, e, kAnswerWaitMs) && e.xselection.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            // The length is counted in 32-bit units, so at most 4096 atoms are read. Passing True
            // deletes the property once it has been read.
            if (XGetWindowProperty(d, w, into, 0, 4096, True, AnyPropertyType, &type, &format, &n, &after, &data) ==
                    Success &&
                data && format == 32) {
                // Xlib hands format-32 data back as an array of C long, which has the same width
                // as Atom.
                auto* atoms = reinterpret_cast<Atom*>(data);
                for (unsigned long i = 0; i < n; ++i) {
                    // An atom that the server cannot name is skipped rather than ending the list.
                    char* name = XGetAtomName(d, atoms[i]);
                    if (!name) continue;
                    out.emplace_back(name);
                    XFree(name);
                }
            }
            if (data) XFree(data);
        }
    }
    XCloseDisplay(d);
    return out;
}

// These targets describe the selection protocol itself rather than a form of data, so
// clipboard_info leaves them out.
bool is_meta_target(const std::string& t) {
    for (const char* meta : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY",
                             "INSERT_SELECTION"})
        if (t == meta) return true;
    return false;
}

// Latin-1 for the STRING target, when the text has nothing beyond it.
bool to_latin1(const std::string& utf8, std::string& out) {
    // Only the lead bytes 0xC2 and 0xC3 encode U+0080 to U+00FF; any other non-ASCII byte means a
    // character outside Latin-1. For example, "é" is C3 A9: ((0xC3&0x1F)<<6)|(0xA9&0x3F) =
    // 0xC0|0x29 = 0xE9. On failure, out keeps what was appended so far, and serve ignores it.
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += char(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// The owner's life: answers every request for the text until another client takes the clipboard.
[[noreturn]] void serve(Display* d, Window w, Time since, const std::string& text) {
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom timestamp = XInternAtom(d, "TIMESTAMP", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom text_atom = XInternAtom(d, "TEXT", False);
    const Atom plain_utf8 = XInternAtom(d, "text/plain;charset=utf-8", False);
    const Atom plain = XInternAtom(d, "text/plain", False);
    // This is the TARGETS reply, in the order requestors see it. TEXT is answered with the type
    // UTF8_STRING.
    const Atom offered[] = {targets, timestamp, utf8, plain_utf8, text_atom, XA_STRING, plain};
    // Request sizes are counted in 4-byte units, and 1024 bytes are left for the rest of the
    // request. For example, 65535 units gives 262140 − 1024 = 261116 bytes. Text of that size or
    // larger gets a refusal.
    const long max_bytes = (XExtendedMaxRequestSize(d) ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d)) * 4 - 1024;
    std::string latin1;
    // The conversion is done once for the owner's whole life, not once per request.
    const bool has_latin1 = to_latin1(text, latin1);
    for (;;) {
        XEvent e;
        // This blocks until the next event; the loop's only exit is the SelectionClear for
        // CLIPBOARD.
        XNextEvent(d, &e);
        // _Exit skips atexit handlers and stdio flushing, so the forked child never runs the
        // parent's clean-up.
        if (e.type == SelectionClear && e.xselectionclear.selection == clipboard) std::_Exit(0);
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& q = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = q.requestor;
        reply.selection = q.selection;
        reply.target = q.target;
        reply.time = q.time;
        reply.property = None;
        // A requestor that sends property None gets the answer stored under the target's own name.
        const Atom into = q.property == None ? q.target : q.property;
        auto put = [&](Atom type, int format, const void* data, int n) {
            XChangeProperty(d, q.requestor, into, type, format, PropModeReplace, static_cast<const unsigned char*>(data), n);
            reply.property = into;
        };
        // A request stamped before our ownership began is refused. If either side is CurrentTime,
        // the comparison is skipped.
        const bool late = q.time != CurrentTime && since != CurrentTime && q.time < since;
        if (q.selection == clipboard && !late) {
            if (q.target == targets) {
                put(XA_ATOM, 32, offered, int(sizeof offered / sizeof offered[0]));
            } else if (q.target == timestamp) {
                // Format-32 data is passed as C long, hence the copy into a long.
                const long t = long(since);
                put(XA_INTEGER, 32, &t, 1);
            } else if ((q.target == utf8 || q.target == plain_utf8 || q.target == text_atom) && long(text.size()) < max_bytes) {
                put(q.target == text_atom ? utf8 : q.target, 8, text.data(), int(text.size()));
            } else if ((q.target == XA_STRING || q.target == plain) && has_latin1 && long(latin1.size()) < max_bytes) {
                put(q.target, 8, latin1.data(), int(latin1.size()));
            }
        }
        // Every request gets a SelectionNotify, including refusals, whose property stays None, so
        // the requestor is never left waiting.
        XSendEvent(d, q.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
}

}  // namespace

// Joins the non-meta targets in the owner's order, adding a trailing newline. For example,
// TARGETS, UTF8_STRING, STRING gives "UTF8_STRING, STRING\n"; the result is empty when nothing is
// left.
Outcome clipboard_info(const Request&) {
    std::string info;
    for (const auto& t : offered_targets()) {
        if (is_meta_target(t)) continue;
        info += (info.empty() ? "" : ", ") + t;
    }
    return success(info.empty() ? "" : info + "\n");
}

Outcome set_clipboard_text(const Request& r) {
    const std::string text = text::from_utf8_lossy(r.slots[0]);
    int report[2];
    // The pipe carries the child's verdict back. O_CLOEXEC keeps both ends out of any program that
    // is later started by exec.
    if (::pipe2(report, O_CLOEXEC) != 0) return failure("the clipboard cannot be set: no pipe");
    const pid_t pid = ::fork();
    if (pid < 0) return failure("the clipboard cannot be set: no process");
    if (pid == 0) {
        // The owner outlives this program, as a detached process holding none of its descriptors.
        ::close(report[0]);
        ::setsid();
        // Descriptors 0 to 2 point at /dev/null afterwards. The check against 2 keeps the
        // descriptor open if open itself returned 0, 1 or 2.
        const int nowhere = ::open("/dev/null", O_RDWR);
        if (nowhere >= 0) {
            ::dup2(nowhere, 0);
            ::dup2(nowhere, 1);
            ::dup2(nowhere, 2);
            if (nowhere > 2) ::close(nowhere);
        }
        // The reason is written to the pipe and becomes the parent's failure text.
        auto fail = [&](const char* why) {
            (void)!::write(report[1], why, std::char_traits<char>::length(why));
            std::_Exit(1);
        };
        Display* d = XOpenDisplay(nullptr);
        if (!d) fail("cannot open the X display");
        XSetErrorHandler(ignore_errors);
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        // Ownership is stamped with real server time, and serve uses that time both for the late
        // check and for the TIMESTAMP answer.
        const Time since = server_time(d, w);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        XSetSelectionOwner(d, clipboard, w, since);
        // XSetSelectionOwner reports nothing itself; reading the owner back is what shows whether
        // the claim took effect.
        if (XGetSelectionOwner(d, clipboard) != w) fail("another client holds the clipboard");
        (void)!::write(report[1], "ok", 2);
        ::close(report[1]);
        // report[1] is already closed at this point, so the parent's read reaches EOF while this
        // child keeps serving.
        serve(d, w, since, text);
    }
    ::close(report[1]);
    std::string answer;
    char buf[256];
    // The read ends at EOF, which comes when the child closes the pipe or exits. A child that died
    // without writing leaves the answer empty.
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) answer.append(buf, size_t(n));
    ::close(report[0]);
    if (answer == "ok") return success();
    return failure("the clipboard cannot be set: " + (answer.empty() ? std::string("its owner ended") : answer));
}

}  // namespace larkspur::standins
