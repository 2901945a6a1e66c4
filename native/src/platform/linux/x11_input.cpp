// Posting through XTest on a connection of its own per event source.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status  // Xlib's macro; ours is a type

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "keys/keys.h"
#include "platform/linux/x11.h"

namespace larkspur::platform::linux_x11 {
namespace {

// Clients look a remapped key up when they read its event, which may be well after we sent it; the
// mapping is put back only after a pause that grows with the presses still to be read.
constexpr auto kRemapSettle = std::chrono::milliseconds(40);
constexpr auto kRemapSettlePerPress = std::chrono::microseconds(500);
constexpr auto kRemapSettleMax = std::chrono::milliseconds(2000);

unsigned long keysym_of_char(char32_t c) {
    if (c == '\n' || c == '\r') return XK_Return;
    if (c == '\t') return XK_Tab;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
    return 0x01000000UL + c;
}

class X11Source : public EventSource {
public:
    explicit X11Source(Display* d) : d_(d) { load_mapping(); }
    ~X11Source() override {
        restore_bound();
        XCloseDisplay(d_);
    }

    std::optional<KeyEvent> create_keyboard_event(uint16_t vk, bool down) override {
        if (keycode_of_vk(vk) == 0) return std::nullopt;
        return make_key_event(vk, down);
    }

    std::optional<MouseEvent> create_mouse_event(uint32_t type, Point location, MouseButton button) override {
        MouseEvent e;
        e.type = type;
        e.location = location;
        e.button = button;
        return e;
    }

    Status post(const KeyEvent& e) override {
        if (!e.unicode.empty()) {
            if (e.type != kKeyDown) return ok_status();
            return type_chars(e.unicode);
        }
        KeyCode kc = keycode_of_vk(e.vk);
        if (kc == 0) return err("no key for virtual key " + std::to_string(e.vk));
        bool down = e.type == kKeyDown;
        if (e.type == kFlagsChanged) down = (e.flags & keys::modifier_flag_of_vk(e.vk)) != 0;
        XTestFakeKeyEvent(d_, kc, down, CurrentTime);
        XSync(d_, False);
        return ok_status();
    }

    Status post(const MouseEvent& e) override {
        int x = static_cast<int>(e.location.x), y = static_cast<int>(e.location.y);
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        unsigned button = e.button == MouseButton::Right ? 3 : e.button == MouseButton::Center ? 2 : 1;
        switch (e.type) {
            case kLeftMouseDown: case kRightMouseDown: case kOtherMouseDown:
                XTestFakeButtonEvent(d_, button, True, CurrentTime);
                break;
            case kLeftMouseUp: case kRightMouseUp: case kOtherMouseUp:
                XTestFakeButtonEvent(d_, button, False, CurrentTime);
                break;
            default:
                break;
        }
        XSync(d_, False);
        return ok_status();
    }

    uint32_t pressed_mouse_buttons() override {
        unsigned mask = query_pointer().mask;
        return ((mask & Button1Mask) ? 1u : 0u) | ((mask & Button3Mask) ? 2u : 0u) | ((mask & Button2Mask) ? 4u : 0u);
    }

    std::optional<Point> pointer_location() override {
        auto p = query_pointer();
        if (!p.ok) return std::nullopt;
        return Point{double(p.x), double(p.y)};
    }

private:
    struct PointerState {
        bool ok = false;
        int x = 0, y = 0;
        unsigned mask = 0;
    };

    PointerState query_pointer() {
        PointerState s;
        Window root, child;
        int wx, wy;
        s.ok = XQueryPointer(d_, DefaultRootWindow(d_), &root, &child, &s.x, &s.y, &wx, &wy, &s.mask);
        return s;
    }

    KeyCode keycode_of_vk(uint16_t vk) {
        unsigned long ks = vk_to_keysym(vk);
        return ks ? XKeysymToKeycode(d_, ks) : 0;
    }

    void load_mapping() {
        XDisplayKeycodes(d_, &min_kc_, &max_kc_);
        int count = max_kc_ - min_kc_ + 1;
        KeySym* syms = XGetKeyboardMapping(d_, min_kc_, count, &per_);
        map_.assign(syms, syms + count * per_);
        XFree(syms);
        spare_.clear();
        for (int kc = max_kc_; kc >= min_kc_; --kc) {
            bool empty = true;
            for (int i = 0; i < per_; ++i) empty &= map_[(kc - min_kc_) * per_ + i] == NoSymbol;
            if (empty) spare_.push_back(kc);
        }
    }

    // The key and whether Shift is needed; 0 when the character is not on the keyboard.
    std::pair<KeyCode, bool> find_key(unsigned long ks) {
        for (int level = 0; level < 2 && level < per_; ++level)
            for (int kc = min_kc_; kc <= max_kc_; ++kc)
                if (map_[(kc - min_kc_) * per_ + level] == ks) return {KeyCode(kc), level == 1};
        return {0, false};
    }

    void tap_key(KeyCode kc, bool shift) {
        KeyCode shift_kc = XKeysymToKeycode(d_, XK_Shift_L);
        if (shift) XTestFakeKeyEvent(d_, shift_kc, True, CurrentTime);
        XTestFakeKeyEvent(d_, kc, True, CurrentTime);
        XTestFakeKeyEvent(d_, kc, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(d_, shift_kc, False, CurrentTime);
    }

    void restore_bound() {
        if (bound_.empty()) return;
        XSync(d_, False);
        std::this_thread::sleep_for(
            std::min<std::chrono::microseconds>(kRemapSettle + remapped_presses_ * kRemapSettlePerPress, kRemapSettleMax));
        remapped_presses_ = 0;
        KeySym none[2] = {NoSymbol, NoSymbol};
        for (KeyCode kc : bound_) {
            XChangeKeyboardMapping(d_, kc, 2, none, 1);
            spare_.push_back(kc);
        }
        bound_.clear();
        bound_syms_.clear();
        XSync(d_, False);
    }

    Status type_chars(const std::u16string& units) {
        // A character that is not on the keyboard is bound to a spare key while this source lives; the
        // keymap is put back when the source goes (or when the spare keys run out).
        auto& bound_syms = bound_syms_;
        for (size_t i = 0; i < units.size(); ++i) {
            char32_t c = units[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            KeySym ks = keysym_of_char(c);
            auto [kc, shift] = find_key(ks);
            if (kc == 0) {
                for (auto& [s, k] : bound_syms)
                    if (s == ks) kc = k;
            }
            if (kc == 0) {
                if (spare_.empty()) restore_bound();
                if (spare_.empty()) return err("no spare key to type this character");
                kc = KeyCode(spare_.back());
                spare_.pop_back();
                KeySym pair[2] = {ks, ks};
                XChangeKeyboardMapping(d_, kc, 2, pair, 1);
                XSync(d_, False);
                bound_.push_back(kc);
                bound_syms.emplace_back(ks, kc);
                shift = false;
            }
            if (bound_syms.size() && std::find(bound_.begin(), bound_.end(), kc) != bound_.end()) ++remapped_presses_;
            tap_key(kc, shift);
        }
        XSync(d_, False);
        return ok_status();
    }

    Display* d_;
    int min_kc_ = 8, max_kc_ = 255, per_ = 1;
    std::vector<KeySym> map_;
    std::vector<int> spare_;
    std::vector<KeyCode> bound_;
    std::vector<std::pair<KeySym, KeyCode>> bound_syms_;
    int64_t remapped_presses_ = 0;
};

class X11Input : public Input {
public:
    ~X11Input() override {
        if (keys_) XCloseDisplay(keys_);
    }

    std::unique_ptr<EventSource> create_source() override {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return nullptr;
        int ev, er, maj, min;
        if (!XTestQueryExtension(d, &ev, &er, &maj, &min)) {
            XCloseDisplay(d);
            return nullptr;
        }
        return std::make_unique<X11Source>(d);
    }

    bool key_down(uint16_t vk) override {
        std::lock_guard lock(mutex_);
        if (!keys_) keys_ = XOpenDisplay(nullptr);
        if (!keys_) return false;
        unsigned long ks = vk_to_keysym(vk);
        KeyCode kc = ks ? XKeysymToKeycode(keys_, ks) : 0;
        if (kc == 0) return false;
        char bits[32];
        XQueryKeymap(keys_, bits);
        return (bits[kc / 8] >> (kc % 8)) & 1;
    }

private:
    std::mutex mutex_;
    Display* keys_ = nullptr;
};

}  // namespace

std::shared_ptr<Input> make_input() { return std::make_shared<X11Input>(); }

}  // namespace larkspur::platform::linux_x11
