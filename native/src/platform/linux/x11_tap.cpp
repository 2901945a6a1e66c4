// Listen-only taps through XRecord: one connection to control the context, one that carries its data.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/XF86keysym.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>
#include <xkbcommon/xkbcommon.h>
#undef Status  // Xlib's macro; ours is a type

#include <chrono>

#include "platform/linux/x11.h"
#include "text/text_util.h"

namespace larkspur::platform::linux_x11 {
namespace {

using clock = std::chrono::steady_clock;

// Keys of the macOS keyboard that the key table gives no code, by what they type unshifted.
constexpr std::pair<unsigned long, uint16_t> kMoreMacCodes[] = {
    {XK_less, 10},  // the ISO key beside the left Shift
    {XK_Insert, 114},  // Help sits where Insert is
    {XK_F17, 64}, {XK_F18, 79}, {XK_F19, 80}, {XK_F20, 90},
    {XK_yen, 93}, {XK_kana_RO, 94}, {XK_KP_Separator, 95},  // JIS keys
    {XK_Hangul, 104}, {XK_Hangul_Hanja, 102},  // the two language keys
    {XF86XK_AudioRaiseVolume, 72}, {XF86XK_AudioLowerVolume, 73}, {XF86XK_AudioMute, 74},
    {XK_Menu, 110},
};
// Codes of keys the macOS keyboard lacks: above every macOS code, one per X key code.
constexpr uint16_t kOwnCodesFrom = 0x100;

uint16_t recorded_vk(KeySym ks, unsigned keycode) {
    for (const auto& [sym, vk] : kMoreMacCodes)
        if (sym == ks) return vk;
    if (auto vk = keysym_to_vk(ks)) return *vk;
    return static_cast<uint16_t>(kOwnCodesFrom + keycode);
}

class X11Tap : public EventTap {
public:
    X11Tap(Display* ctl, Display* data, uint64_t mask, TapCallback cb)
        : ctl_(ctl), data_(data), mask_(mask), cb_(std::move(cb)) {}

    ~X11Tap() override {
        closing_ = true;  // replies read while closing are not delivered
        if (ctx_) {
            XRecordDisableContext(ctl_, ctx_);
            XRecordFreeContext(ctl_, ctx_);
            XSync(ctl_, False);
        }
        if (xkb_) XkbFreeKeyboard(xkb_, XkbAllComponentsMask, True);
        XCloseDisplay(data_);
        XCloseDisplay(ctl_);
    }

    bool start() {
        int first = 0, last = 0;
        auto want = [&](int lo, int hi) {
            if (!first || lo < first) first = lo;
            if (hi > last) last = hi;
        };
        const uint64_t keys = event_mask_bit(kKeyDown) | event_mask_bit(kKeyUp) | event_mask_bit(kFlagsChanged);
        const uint64_t buttons = event_mask_bit(kLeftMouseDown) | event_mask_bit(kLeftMouseUp) |
                                 event_mask_bit(kRightMouseDown) | event_mask_bit(kRightMouseUp) |
                                 event_mask_bit(kOtherMouseDown) | event_mask_bit(kOtherMouseUp) |
                                 event_mask_bit(kScrollWheel);
        const uint64_t motion =
            event_mask_bit(kMouseMoved) | event_mask_bit(kLeftMouseDragged) | event_mask_bit(kRightMouseDragged);
        if (mask_ & keys) want(KeyPress, KeyRelease);
        if (mask_ & buttons) want(ButtonPress, ButtonRelease);
        if (mask_ & motion) want(MotionNotify, MotionNotify);
        if (!first) return false;
        // The layout that turns key codes into typed characters; read once, like the key table below.
        if (mask_ & event_mask_bit(kKeyDown)) xkb_ = XkbGetMap(ctl_, XkbAllClientInfoMask, XkbUseCoreKbd);
        XRecordRange* range = XRecordAllocRange();
        if (!range) return false;
        range->device_events.first = static_cast<unsigned char>(first);
        range->device_events.last = static_cast<unsigned char>(last);
        XRecordClientSpec clients = XRecordAllClients;
        ctx_ = XRecordCreateContext(ctl_, 0, &clients, 1, &range, 1);
        XFree(range);
        if (!ctx_) return false;
        XSync(ctl_, False);
        if (!enable_now()) return false;
        // Listening starts when the server answers with its start-of-data reply.
        auto deadline = clock::now() + std::chrono::seconds(2);
        while (!started_ && clock::now() < deadline)
            if (!pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()))) return false;
        return started_;
    }

    void run_for(std::chrono::milliseconds duration) override {
        auto deadline = clock::now() + duration;
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
            if (left.count() <= 0) break;
            if (!pump(left)) break;
        }
    }

    void run() override {
        while (pump(std::chrono::milliseconds(1000))) {
        }
    }

    void enable() override { reenable_ = true; }

    void disable_from_outside() {
        XRecordDisableContext(ctl_, ctx_);
        XSync(ctl_, False);
    }

private:
    bool enable_now() {
        started_ = false;
        if (!XRecordEnableContextAsync(data_, ctx_, &X11Tap::on_data, reinterpret_cast<XPointer>(this)))
            return false;
        XFlush(data_);
        return true;
    }

    // Waits up to `wait` for data and hands it out; false when the data connection is gone.
    bool pump(std::chrono::milliseconds wait) {
        XRecordProcessReplies(data_);
        if (reenable_) {
            reenable_ = false;
            if (!enable_now()) return false;
        }
        pollfd p{ConnectionNumber(data_), POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(wait.count()));
        if (r < 0) return errno == EINTR;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (r > 0) XRecordProcessReplies(data_);
        if (reenable_) {
            reenable_ = false;
            if (!enable_now()) return false;
        }
        return true;
    }

    static void on_data(XPointer self, XRecordInterceptData* d) {
        auto* tap = reinterpret_cast<X11Tap*>(self);
        if (tap->closing_) {
            XRecordFreeData(d);
            return;
        }
        switch (d->category) {
            case XRecordStartOfData:
                tap->started_ = true;
                break;
            case XRecordFromServer:
                if (d->data && d->data_len * 4 >= sizeof(xEvent)) tap->deliver(*reinterpret_cast<const xEvent*>(d->data));
                break;
            case XRecordEndOfData: {
                // The context was switched off under us.
                TapEvent e;
                e.type = kTapDisabledByUserInput;
                tap->cb_(*tap, e);
                break;
            }
            default:
                break;
        }
        XRecordFreeData(d);
    }

    void deliver(const xEvent& x) {
        TapEvent e;
        int type = x.u.u.type & 0x7f;
        unsigned detail = x.u.u.detail;
        unsigned state = x.u.keyButtonPointer.state;
        e.location = {double(int16_t(x.u.keyButtonPointer.rootX)), double(int16_t(x.u.keyButtonPointer.rootY))};
        e.flags = flags_of_x_state(state);
        switch (type) {
            case KeyPress:
            case KeyRelease: {
                KeySym ks = XkbKeycodeToKeysym(ctl_, KeyCode(detail), 0, 0);
                e.vk = recorded_vk(ks, detail);
                // Flags are the state after the event: the modifier itself counts once pressed.
                if (uint64_t f = modifier_flag_of_keysym(ks)) {
                    e.type = kFlagsChanged;
                    e.flags = type == KeyPress ? (e.flags | f) : (e.flags & ~f);
                } else {
                    e.type = type == KeyPress ? kKeyDown : kKeyUp;
                    if (type == KeyPress && (mask_ & event_mask_bit(kKeyDown))) e.unicode = typed_text(detail, state);
                }
                break;
            }
            case ButtonPress:
            case ButtonRelease: {
                bool press = type == ButtonPress;
                if (detail == 1) e.type = press ? kLeftMouseDown : kLeftMouseUp, e.button = 0;
                else if (detail == 3) e.type = press ? kRightMouseDown : kRightMouseUp, e.button = 1;
                else if (detail == 2) e.type = press ? kOtherMouseDown : kOtherMouseUp, e.button = 2;
                else if (press) e.type = kScrollWheel;
                else return;
                e.click_state = 1;
                break;
            }
            case MotionNotify:
                e.type = (state & Button1Mask) ? kLeftMouseDragged
                         : (state & Button3Mask) ? kRightMouseDragged
                                                 : kMouseMoved;
                break;
            default:
                return;
        }
        if (mask_ & event_mask_bit(e.type)) cb_(*this, e);
    }

    // What the key types with this modifier state: the layout's keysym for the state's group and level,
    // as a character, with Control making control characters as a terminal's keyboard does.
    std::u16string typed_text(unsigned keycode, unsigned state) const {
        if (!xkb_) return {};
        KeySym sym = NoSymbol;
        unsigned consumed = 0;
        if (!XkbTranslateKeyCode(xkb_, KeyCode(keycode), state, &consumed, &sym) || sym == NoSymbol) return {};
        uint32_t cp = xkb_keysym_to_utf32(uint32_t(sym));
        if (!cp) return {};
        if ((state & ControlMask) && !(consumed & ControlMask) && ((cp >= '@' && cp < 0x7f) || cp == ' ')) cp &= 0x1f;
        return text_util::utf16({char32_t(cp)}, 0, 1);
    }

    Display* ctl_;
    Display* data_;
    XkbDescPtr xkb_ = nullptr;
    uint64_t mask_;
    TapCallback cb_;
    XRecordContext ctx_ = 0;
    bool started_ = false;
    bool reenable_ = false;
    bool closing_ = false;
};

class X11Taps : public EventTaps {
public:
    std::unique_ptr<EventTap> create_listen_tap(uint64_t mask, TapCallback callback) override {
        Display* ctl = XOpenDisplay(nullptr);
        if (!ctl) return nullptr;
        int maj = 0, min = 0;
        Display* data = XRecordQueryVersion(ctl, &maj, &min) ? XOpenDisplay(nullptr) : nullptr;
        if (!data) {
            XCloseDisplay(ctl);
            return nullptr;
        }
        auto tap = std::make_unique<X11Tap>(ctl, data, mask, std::move(callback));
        if (!tap->start()) return nullptr;
        return tap;
    }
};

}  // namespace

void disable_tap_for_tests(EventTap& tap) {
    if (auto* t = dynamic_cast<X11Tap*>(&tap)) t->disable_from_outside();
}

std::shared_ptr<EventTaps> make_event_taps() { return std::make_shared<X11Taps>(); }

}  // namespace larkspur::platform::linux_x11
