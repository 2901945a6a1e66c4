// Posts a key chord through XTest for every line read on standard input and answers each with the
// wall-clock time (milliseconds since the epoch, fractional) at which the chord's key went down.
//   chord_poster Control_L Shift_L k
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: chord_poster MODIFIER_KEYSYM... KEY_KEYSYM\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "chord_poster: cannot open the X display\n");
        return 1;
    }
    std::vector<KeyCode> codes;
    for (int i = 1; i < argc; ++i) {
        KeySym sym = XStringToKeysym(argv[i]);
        KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (code == 0) {
            std::fprintf(stderr, "chord_poster: no key code for %s\n", argv[i]);
            return 1;
        }
        codes.push_back(code);
    }
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        for (size_t i = 0; i + 1 < codes.size(); ++i) XTestFakeKeyEvent(d, codes[i], True, CurrentTime);
        XSync(d, False);
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        XTestFakeKeyEvent(d, codes.back(), True, CurrentTime);
        XFlush(d);
        XTestFakeKeyEvent(d, codes.back(), False, CurrentTime);
        for (size_t i = codes.size() - 1; i-- > 0;) XTestFakeKeyEvent(d, codes[i], False, CurrentTime);
        XSync(d, False);
        std::printf("%.3f\n", double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6);
        std::fflush(stdout);
    }
    XCloseDisplay(d);
    return 0;
}
