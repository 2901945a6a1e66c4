// Screen capture against the real X server: the PNG decodes to the screen's size and shows what is on it.
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/tool_fakes.h"
#include "platform/linux/x11_screen_capture.h"
#include "platform/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XTest.h>
#undef Status

using namespace larkspur;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Decoded {
    int width = 0, height = 0;
    GdkPixbuf* pixbuf = nullptr;
    ~Decoded() {
        if (pixbuf) g_object_unref(pixbuf);
    }
    // R, G, B of one pixel.
    std::array<int, 3> at(int x, int y) const {
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                          x * gdk_pixbuf_get_n_channels(pixbuf);
        return {p[0], p[1], p[2]};
    }
};

std::unique_ptr<Decoded> decode(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    auto out = std::make_unique<Decoded>();
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        out->pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
        out->width = gdk_pixbuf_get_width(out->pixbuf);
        out->height = gdk_pixbuf_get_height(out->pixbuf);
    }
    g_object_unref(loader);
    return out;
}

// A window of one colour, placed without a window manager's help.
class Swatch {
public:
    Swatch(int x, int y, unsigned long rgb) {
        d_ = XOpenDisplay(nullptr);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = rgb;  // TrueColor 24-bit: the pixel is 0xRRGGBB
        w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, y, 64, 48, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(d_, w_);
        XSync(d_, False);
    }
    ~Swatch() {
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }

private:
    Display* d_;
    Window w_;
};

}  // namespace

TEST(ScreenCapture, TheWholeScreenAsPng) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);

    Swatch swatch(200, 100, 0x3366cc);
    auto capture = platform::linux_x11::make_screen_capture();
    // The server paints the mapped window's background by itself; wait until the capture shows it.
    std::unique_ptr<Decoded> img;
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
        auto png = capture->capture_png();
        ASSERT_TRUE(png.ok()) << png.error();
        ASSERT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
        img = decode(*png);
        ASSERT_TRUE(img->pixbuf);
        if (img->at(230, 120) == std::array<int, 3>{0x33, 0x66, 0xcc}) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(img->width, w);
    EXPECT_EQ(img->height, h);
    EXPECT_EQ(img->at(200, 100), (std::array<int, 3>{0x33, 0x66, 0xcc}));
    EXPECT_EQ(img->at(263, 147), (std::array<int, 3>{0x33, 0x66, 0xcc}));
    EXPECT_NE(img->at(264, 148), (std::array<int, 3>{0x33, 0x66, 0xcc}));
}

TEST(ScreenCapture, WithThePointerItIsDrawnAtItsPlace) {
    Swatch swatch(300, 300, 0x3366cc);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    XTestFakeMotionEvent(d, -1, 330, 320, CurrentTime);
    XSync(d, False);
    // An opaque pixel of the pointer as the server draws it, and where it lands on the screen.
    XFixesCursorImage* cursor = XFixesGetCursorImage(d);
    ASSERT_TRUE(cursor);
    int px = -1, py = -1;
    std::array<int, 3> colour{};
    for (int i = 0; i < cursor->width * cursor->height && px < 0; ++i) {
        const unsigned long argb = cursor->pixels[i];
        const std::array<int, 3> c{int(argb >> 16 & 0xff), int(argb >> 8 & 0xff), int(argb & 0xff)};
        if ((argb >> 24 & 0xff) == 0xff && c != std::array<int, 3>{0x33, 0x66, 0xcc}) {
            px = cursor->x - cursor->xhot + i % cursor->width;
            py = cursor->y - cursor->yhot + i / cursor->width;
            colour = c;
        }
    }
    XFree(cursor);
    XCloseDisplay(d);
    ASSERT_GE(px, 300);
    ASSERT_GE(py, 300);

    auto plain = platform::linux_x11::make_screen_capture();
    auto with_pointer = platform::linux_x11::make_screen_capture(true);
    std::unique_ptr<Decoded> img;
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
        img = decode(*plain->capture_png());
        if (img->at(px, py) == std::array<int, 3>{0x33, 0x66, 0xcc}) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(img->at(px, py), (std::array<int, 3>{0x33, 0x66, 0xcc}));  // the root window's picture alone
    auto png = with_pointer->capture_png();
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(decode(*png)->at(px, py), colour);
}

TEST(ScreenCapture, IntoAFileOnlyItsOwnerReads) {
    const fs::path dir = larkspur::testing::make_temp_dir("capture");
    auto capture = platform::linux_x11::make_screen_capture();
    ASSERT_TRUE(platform::capture_screen_to_file(*capture, dir / "frame_1.png").ok());
    struct stat st{};
    ASSERT_EQ(::stat((dir / "frame_1.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(dir / "frame_1.png", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_TRUE(decode(ss.str())->pixbuf);

    // A link planted at the path is not followed.
    std::ofstream(dir / "target") << "keep";
    fs::create_symlink(dir / "target", dir / "frame_2.png");
    auto linked = platform::capture_screen_to_file(*capture, dir / "frame_2.png");
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(linked.error(), "Too many levels of symbolic links (os error 40)");
    std::ifstream t(dir / "target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(t), {}), "keep");

    larkspur::testing::ScopedEnv env;
    env.unset("DISPLAY");
    EXPECT_EQ(capture->capture_png().error(), "screen capture: cannot open the X display (DISPLAY is not set)");
    fs::remove_all(dir);
}
