// The key-code names a workflow hotkey may use, matched exactly and case-sensitively.
#include <string>
#include <unordered_map>

#include "hotkeys.h"

namespace larkspur {
namespace {

const char* const kNames[] = {
    // Writing-system keys.
    "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma", "Equal", "IntlBackslash", "IntlRo",
    "IntlYen", "Minus", "Period", "Quote", "Semicolon", "Slash",
    // Functional keys.
    "AltLeft", "AltRight", "Backspace", "CapsLock", "ContextMenu", "ControlLeft", "ControlRight", "Enter",
    "MetaLeft", "MetaRight", "ShiftLeft", "ShiftRight", "Space", "Tab", "Convert", "KanaMode", "Lang1", "Lang2",
    "Lang3", "Lang4", "Lang5", "NonConvert",
    // Control pad and arrows.
    "Delete", "End", "Help", "Home", "Insert", "PageDown", "PageUp", "ArrowDown", "ArrowLeft", "ArrowRight",
    "ArrowUp",
    // Numpad (digits added below).
    "NumLock", "NumpadAdd", "NumpadBackspace", "NumpadClear", "NumpadClearEntry", "NumpadComma",
    "NumpadDecimal", "NumpadDivide", "NumpadEnter", "NumpadEqual", "NumpadHash", "NumpadMemoryAdd",
    "NumpadMemoryClear", "NumpadMemoryRecall", "NumpadMemoryStore", "NumpadMemorySubtract", "NumpadMultiply",
    "NumpadParenLeft", "NumpadParenRight", "NumpadStar", "NumpadSubtract",
    // Function section (F1 to F35 added below).
    "Escape", "Fn", "FnLock", "PrintScreen", "ScrollLock", "Pause",
    // Media and application keys.
    "BrowserBack", "BrowserFavorites", "BrowserForward", "BrowserHome", "BrowserRefresh", "BrowserSearch",
    "BrowserStop", "Eject", "LaunchApp1", "LaunchApp2", "LaunchMail", "MediaPlayPause", "MediaSelect",
    "MediaStop", "MediaTrackNext", "MediaTrackPrevious", "Power", "Sleep", "AudioVolumeDown", "AudioVolumeMute",
    "AudioVolumeUp", "WakeUp",
    // Legacy and other keys.
    "Hyper", "Super", "Turbo", "Abort", "Resume", "Suspend", "Again", "Copy", "Cut", "Find", "Open", "Paste",
    "Props", "Select", "Undo", "Hiragana", "Katakana", "Unidentified", "BrightnessDown", "BrightnessUp",
    "DisplayToggleIntExt", "KeyboardLayoutSelect", "LaunchAssistant", "LaunchControlPanel", "LaunchScreenSaver",
    "MailForward", "MailReply", "MailSend", "MediaFastForward", "MediaPause", "MediaPlay", "MediaRecord",
    "MediaRewind", "MicrophoneMuteToggle", "PrivacyScreenToggle", "SelectTask", "ShowAllWindows", "ZoomToggle",
};

const std::pair<const char*, const char*> kSecondNames[] = {
    {"OSLeft", "MetaLeft"},         {"OSRight", "MetaRight"},         {"LaunchMediaPlayer", "MediaSelect"},
    {"VolumeDown", "AudioVolumeDown"}, {"VolumeMute", "AudioVolumeMute"}, {"VolumeUp", "AudioVolumeUp"},
};

// name -> canonical name
const std::unordered_map<std::string, std::string>& table() {
    static const std::unordered_map<std::string, std::string> t = [] {
        std::unordered_map<std::string, std::string> m;
        for (const char* n : kNames) m.emplace(n, n);
        for (char c = 'A'; c <= 'Z'; ++c) m.emplace(std::string("Key") + c, std::string("Key") + c);
        for (int d = 0; d <= 9; ++d) {
            m.emplace("Digit" + std::to_string(d), "Digit" + std::to_string(d));
            m.emplace("Numpad" + std::to_string(d), "Numpad" + std::to_string(d));
        }
        for (int f = 1; f <= 35; ++f) m.emplace("F" + std::to_string(f), "F" + std::to_string(f));
        for (const auto& [alias, name] : kSecondNames) m.emplace(alias, name);
        return m;
    }();
    return t;
}

}  // namespace

std::optional<std::string_view> canonical_key_code(std::string_view name) {
    const auto& t = table();
    auto it = t.find(std::string(name));
    if (it == t.end()) return std::nullopt;
    return std::string_view(it->second);
}

}  // namespace larkspur
