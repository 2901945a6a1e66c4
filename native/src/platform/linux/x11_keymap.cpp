// Apple virtual key codes in X keysyms (US layout names).
#include <X11/X.h>
#include <X11/keysym.h>
#undef Status  // Xlib's macro; ours is a type

#include <unordered_map>

#include "platform/linux/x11.h"

namespace larkspur::platform::linux_x11 {
namespace {

struct Pair {
    uint16_t vk;
    unsigned long keysym;
};

constexpr Pair kPairs[] = {
    {0, XK_a}, {1, XK_s}, {2, XK_d}, {3, XK_f}, {4, XK_h}, {5, XK_g}, {6, XK_z}, {7, XK_x}, {8, XK_c},
    {9, XK_v}, {11, XK_b}, {12, XK_q}, {13, XK_w}, {14, XK_e}, {15, XK_r}, {16, XK_y}, {17, XK_t},
    {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4}, {22, XK_6}, {23, XK_5}, {24, XK_equal}, {25, XK_9},
    {26, XK_7}, {27, XK_minus}, {28, XK_8}, {29, XK_0}, {30, XK_bracketright}, {31, XK_o}, {32, XK_u},
    {33, XK_bracketleft}, {34, XK_i}, {35, XK_p}, {36, XK_Return}, {37, XK_l}, {38, XK_j},
    {39, XK_apostrophe}, {40, XK_k}, {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma},
    {44, XK_slash}, {45, XK_n}, {46, XK_m}, {47, XK_period}, {48, XK_Tab}, {49, XK_space}, {50, XK_grave},
    {51, XK_BackSpace}, {53, XK_Escape}, {54, XK_Super_R}, {55, XK_Super_L}, {56, XK_Shift_L},
    {57, XK_Caps_Lock}, {58, XK_Alt_L}, {59, XK_Control_L}, {60, XK_Shift_R}, {61, XK_Alt_R},
    {62, XK_Control_R}, {65, XK_KP_Decimal}, {67, XK_KP_Multiply}, {69, XK_KP_Add}, {71, XK_Clear},
    {75, XK_KP_Divide}, {76, XK_KP_Enter}, {78, XK_KP_Subtract}, {81, XK_KP_Equal}, {82, XK_KP_0},
    {83, XK_KP_1}, {84, XK_KP_2}, {85, XK_KP_3}, {86, XK_KP_4}, {87, XK_KP_5}, {88, XK_KP_6},
    {89, XK_KP_7}, {91, XK_KP_8}, {92, XK_KP_9}, {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {99, XK_F3},
    {100, XK_F8}, {101, XK_F9}, {103, XK_F11}, {105, XK_F13}, {106, XK_F16}, {107, XK_F14},
    {109, XK_F10}, {111, XK_F12}, {113, XK_F15}, {114, XK_Help}, {115, XK_Home}, {116, XK_Prior},
    {117, XK_Delete}, {118, XK_F4}, {119, XK_End}, {120, XK_F2}, {121, XK_Next}, {122, XK_F1},
    {123, XK_Left}, {124, XK_Right}, {125, XK_Down}, {126, XK_Up},
};

}  // namespace

unsigned long vk_to_keysym(uint16_t vk) {
    for (const auto& p : kPairs)
        if (p.vk == vk) return p.keysym;
    return 0;
}

std::optional<uint16_t> keysym_to_vk(unsigned long keysym) {
    static const auto table = [] {
        std::unordered_map<unsigned long, uint16_t> m;
        for (const auto& p : kPairs) m.emplace(p.keysym, p.vk);
        // Shifted and alternative keysyms of the same keys.
        for (int i = 0; i < 26; ++i) m.emplace(XK_A + i, m.at(XK_a + i));
        const Pair more[] = {{18, XK_exclam}, {19, XK_at}, {20, XK_numbersign}, {21, XK_dollar},
                             {23, XK_percent}, {22, XK_asciicircum}, {26, XK_ampersand}, {28, XK_asterisk},
                             {25, XK_parenleft}, {29, XK_parenright}, {27, XK_underscore}, {24, XK_plus},
                             {33, XK_braceleft}, {30, XK_braceright}, {42, XK_bar}, {41, XK_colon},
                             {39, XK_quotedbl}, {43, XK_less}, {47, XK_greater}, {44, XK_question},
                             {50, XK_asciitilde}, {55, XK_Meta_L}, {54, XK_Meta_R}, {48, XK_ISO_Left_Tab}};
        for (const auto& p : more) m.emplace(p.keysym, p.vk);
        return m;
    }();
    auto it = table.find(keysym);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

uint64_t modifier_flag_of_keysym(unsigned long ks) {
    switch (ks) {
        case XK_Shift_L: case XK_Shift_R: return kFlagShift;
        case XK_Control_L: case XK_Control_R: return kFlagControl;
        case XK_Alt_L: case XK_Alt_R: return kFlagOption;
        case XK_Super_L: case XK_Super_R: case XK_Meta_L: case XK_Meta_R: return kFlagCommand;
        default: return 0;
    }
}

uint64_t flags_of_x_state(unsigned state) {
    uint64_t f = 0;
    if (state & ShiftMask) f |= kFlagShift;
    if (state & ControlMask) f |= kFlagControl;
    if (state & Mod1Mask) f |= kFlagOption;
    if (state & Mod4Mask) f |= kFlagCommand;
    return f;
}

}  // namespace larkspur::platform::linux_x11
