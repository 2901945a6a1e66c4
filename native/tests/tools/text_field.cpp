// A one-line text field in a window of its own, for the whole-app tests: it takes the keyboard focus
// when clicked, like a real field, and prints on standard output what it gets.
//   text_field X Y WIDTH HEIGHT [CLASS]
// CLASS, when given, is its window class (WM_CLASS, the instance being CLASS lower-cased), so that it
// passes for an application of that name. Asked to close by the window manager, it prints "closed" and
// ends.
// Lines: "ready <window id>", "focus", "click <button> <root x> <root y>",
// "key <keysym of the unshifted key> <held modifiers joined by +, or ->" for every key press, and
// "text <the field's whole text, JSON-quoted>" after each typed character.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void append_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        if (c == '\n') q += "\\n";
        else q += c;
    }
    return q + "\"";
}

std::string modifiers(unsigned state) {
    std::string m;
    auto add = [&](unsigned mask, const char* name) {
        if (!(state & mask)) return;
        if (!m.empty()) m += '+';
        m += name;
    };
    add(ControlMask, "ctrl");
    add(Mod1Mask, "alt");
    add(ShiftMask, "shift");
    add(Mod4Mask, "super");
    return m.empty() ? "-" : m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: text_field X Y WIDTH HEIGHT [CLASS]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "text_field: cannot open the X display\n");
        return 1;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned w = unsigned(std::atoi(argv[3])), h = unsigned(std::atoi(argv[4]));
    const int screen = DefaultScreen(d);
    Window win = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, w, h, 1, BlackPixel(d, screen), WhitePixel(d, screen));
    XStoreName(d, win, "text field");
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = int(w);
    hints.height = int(h);
    XSetWMNormalHints(d, win, &hints);
    if (argc == 6) {
        std::string klass = argv[5], instance;
        for (char c : klass) instance += char(std::tolower(static_cast<unsigned char>(c)));
        XClassHint class_hint{instance.data(), klass.data()};
        XSetClassHint(d, win, &class_hint);
    }
    const long pid = long(getpid());
    XChangeProperty(d, win, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, win, &delete_window, 1);
    XSelectInput(d, win, KeyPressMask | ButtonPressMask | FocusChangeMask | ExposureMask | StructureNotifyMask);
    XMapRaised(d, win);
    GC gc = XCreateGC(d, win, 0, nullptr);
    XSetForeground(d, gc, BlackPixel(d, screen));

    std::string text;
    bool ready = false;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
            case MapNotify:
                if (!ready) {
                    ready = true;
                    std::printf("ready 0x%lx\n", win);
                }
                break;
            case Expose:
                XClearWindow(d, win);
                XDrawRectangle(d, win, gc, 4, 4, w - 9, h - 9);
                XDrawString(d, win, gc, 10, int(h) / 2 + 4, text.c_str(), int(text.size()));
                break;
            case ButtonPress:
                std::printf("click %u %d %d\n", e.xbutton.button, e.xbutton.x_root, e.xbutton.y_root);
                XSetInputFocus(d, win, RevertToParent, CurrentTime);
                break;
            case ClientMessage:
                if (Atom(e.xclient.data.l[0]) == delete_window) {
                    std::printf("closed\n");
                    std::fflush(stdout);
                    XCloseDisplay(d);
                    return 0;
                }
                break;
            case FocusIn:
                std::printf("focus\n");
                break;
            case KeyPress: {
                // The mapping as it is now: typed characters may sit on a key bound only for the moment.
                int per = 0;
                KeySym* syms = XGetKeyboardMapping(d, KeyCode(e.xkey.keycode), 1, &per);
                KeySym base = per > 0 ? syms[0] : NoSymbol;
                KeySym sym = (e.xkey.state & ShiftMask) && per > 1 && syms[1] != NoSymbol ? syms[1] : base;
                XFree(syms);
                const char* name = XKeysymToString(base);
                std::printf("key %s %s\n", name ? name : "?", modifiers(e.xkey.state).c_str());
                const bool chord = e.xkey.state & (ControlMask | Mod1Mask | Mod4Mask);
                bool typed = false;
                if (!chord) {
                    if (sym == XK_Return) text += '\n', typed = true;
                    else if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) append_utf8(text, sym), typed = true;
                    else if (sym >= 0x01000100 && sym <= 0x0110FFFF) append_utf8(text, sym - 0x01000000), typed = true;
                }
                if (typed) {
                    std::printf("text %s\n", quoted(text).c_str());
                    XClearArea(d, win, 0, 0, 0, 0, True);
                }
                break;
            }
            default:
                break;
        }
        std::fflush(stdout);
    }
}
