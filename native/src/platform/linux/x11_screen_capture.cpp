#include "platform/linux/x11_screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/linux/x11_error_trap.h"

namespace larkspur::platform::linux_x11 {

namespace {

// The value of one colour channel scaled to 0..255.
struct Channel {
    unsigned long mask;
    int shift = 0;
    unsigned long max = 0;
    explicit Channel(unsigned long m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    unsigned char of(unsigned long pixel) const {
        return max ? static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max) : 0;
    }
};

std::vector<unsigned char> rgb_of(const XImage& img) {
    const size_t w = size_t(img.width), h = size_t(img.height);
    std::vector<unsigned char> rgb(w * h * 3);
    unsigned char* out = rgb.data();
    if (img.bits_per_pixel == 32 && img.byte_order == LSBFirst && img.red_mask == 0xff0000 &&
        img.green_mask == 0xff00 && img.blue_mask == 0xff) {
        // The usual 24-bit TrueColor: B, G, R, pad in memory.
        for (size_t y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(img.data) + y * size_t(img.bytes_per_line);
            for (size_t x = 0; x < w; ++x, out += 3) {
                out[0] = row[x * 4 + 2];
                out[1] = row[x * 4 + 1];
                out[2] = row[x * 4];
            }
        }
        return rgb;
    }
    const Channel r(img.red_mask), g(img.green_mask), b(img.blue_mask);
    auto* any = const_cast<XImage*>(&img);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x, out += 3) {
            unsigned long p = XGetPixel(any, int(x), int(y));
            out[0] = r.of(p);
            out[1] = g.of(p);
            out[2] = b.of(p);
        }
    return rgb;
}

// The pointer as X draws it (premultiplied ARGB), laid over the picture at its place.
void draw_pointer(Display* d, std::vector<unsigned char>& rgb, int w, int h) {
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(d, &event_base, &error_base)) return;
    XFixesCursorImage* cursor = XFixesGetCursorImage(d);
    if (!cursor) return;
    const int left = cursor->x - cursor->xhot, top = cursor->y - cursor->yhot;
    for (int cy = 0; cy < cursor->height; ++cy) {
        const int y = top + cy;
        if (y < 0 || y >= h) continue;
        for (int cx = 0; cx < cursor->width; ++cx) {
            const int x = left + cx;
            if (x < 0 || x >= w) continue;
            const unsigned long argb = cursor->pixels[size_t(cy) * cursor->width + cx];
            const unsigned a = (argb >> 24) & 0xff;
            if (!a) continue;
            unsigned char* px = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            const unsigned src[3] = {unsigned(argb >> 16) & 0xff, unsigned(argb >> 8) & 0xff, unsigned(argb) & 0xff};
            for (int c = 0; c < 3; ++c) px[c] = static_cast<unsigned char>(std::min(255u, src[c] + px[c] * (255 - a) / 255));
        }
    }
    XFree(cursor);
}

Result<std::string> encode_png(std::vector<unsigned char>& rgb, int w, int h) {
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
        gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, w, h, w * 3, nullptr, nullptr),
        g_object_unref);
    if (!pixbuf) return err("screen capture: the picture could not be made");
    gchar* buf = nullptr;
    gsize size = 0;
    GError* e = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buf, &size, "png", &e, nullptr)) {
        std::string text = std::string("screen capture: PNG encoding failed: ") + (e ? e->message : "unknown error");
        if (e) g_error_free(e);
        return err(std::move(text));
    }
    std::string out(buf, size);
    g_free(buf);
    return out;
}

struct ImageFree {
    void operator()(XImage* i) const { XDestroyImage(i); }
};

class X11ScreenCapture : public ScreenCapture {
public:
    explicit X11ScreenCapture(bool with_pointer) : with_pointer_(with_pointer) {}

    Result<std::string> capture_png() override {
        std::unique_ptr<Display, decltype(&XCloseDisplay)> d(XOpenDisplay(nullptr), XCloseDisplay);
        if (!d) {
            const char* name = std::getenv("DISPLAY");
            return err(std::string("screen capture: cannot open the X display ") + (name && *name ? name : "(DISPLAY is not set)"));
        }
        const int screen = DefaultScreen(d.get());
        const int w = DisplayWidth(d.get(), screen), h = DisplayHeight(d.get(), screen);
        XImage* raw = nullptr;
        bool refused;
        {
            X11ErrorTrap trap(d.get());
            raw = XGetImage(d.get(), RootWindow(d.get(), screen), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
            refused = trap.failed();
        }
        std::unique_ptr<XImage, ImageFree> img(raw);
        if (!img || refused) return err("screen capture: the X server refused to give the screen's picture");
        std::vector<unsigned char> rgb = rgb_of(*img);
        if (with_pointer_) draw_pointer(d.get(), rgb, w, h);
        return encode_png(rgb, w, h);
    }

private:
    bool with_pointer_;
};

}  // namespace

std::shared_ptr<ScreenCapture> make_screen_capture(bool with_pointer) {
    return std::make_shared<X11ScreenCapture>(with_pointer);
}

}  // namespace larkspur::platform::linux_x11
