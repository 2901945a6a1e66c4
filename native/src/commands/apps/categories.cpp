// The category an installed application is listed under: by its path, its name's keywords, and for a
// desktop entry its own categories.
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/apps.h"
#include "text/unicode.h"

namespace larkspur {

namespace {

struct Group {
    const char* label;
    std::vector<std::string_view> keywords;
};

const std::vector<Group>& groups() {
    static const std::vector<Group> g = {
        {"브라우저", {"safari", "chrome", "firefox", "edge", "brave", "arc", "opera"}},
        {"커뮤니케이션",
         {"slack", "messages", "mail", "discord", "telegram", "kakao", "zoom", "teams", "whatsapp", "facetime"}},
        {"생산성",
         {"notion", "notes", "reminders", "calendar", "pages", "numbers", "keynote", "obsidian", "bear", "craft",
          "things", "todoist"}},
        {"개발",
         {"terminal", "iterm", "xcode", "visual studio code", "code", "cursor", "docker", "github", "tower",
          "sourcetree", "warp", "postman"}},
        {"미디어",
         {"music", "photos", "tv", "quicktime", "vlc", "spotify", "youtube", "final cut", "garageband", "photoshop",
          "figma"}},
    };
    return g;
}

}  // namespace

std::string categorize_app(std::string_view name, std::string_view path) {
    const std::string p = text::to_lower(path);
    if (p.find("/utilities") != std::string::npos) return "유틸리티";
    if (p.find("/system/applications") != std::string::npos) return "시스템";
    const std::string n = text::to_lower(name);
    for (const auto& g : groups())
        for (auto k : g.keywords)
            if (n.find(k) != std::string::npos) return g.label;
    return "기타";
}

std::string categorize_desktop_app(std::string_view name, std::string_view path,
                                   const std::vector<std::string>& categories) {
    std::string label = categorize_app(name, path);
    if (label != "기타") return label;
    // The entry's own categories (freedesktop's names), in the order of the table's groups.
    static const std::vector<std::pair<const char*, std::vector<std::string_view>>> table = {
        {"브라우저", {"WebBrowser"}},
        {"커뮤니케이션", {"Email", "Chat", "InstantMessaging", "IRCClient", "Telephony", "VideoConference"}},
        {"생산성",
         {"Office", "Calendar", "ContactManagement", "ProjectManagement", "WordProcessor", "Spreadsheet",
          "Presentation"}},
        {"개발", {"Development", "IDE", "TerminalEmulator", "Debugger", "RevisionControl"}},
        {"미디어", {"AudioVideo", "Audio", "Video", "Player", "Music", "Graphics", "Photography"}},
        {"유틸리티", {"Utility"}},
        {"시스템", {"System", "Settings"}},
    };
    for (const auto& [group, names] : table)
        for (const std::string& c : categories)
            if (std::find(names.begin(), names.end(), c) != names.end()) return group;
    return label;
}

}  // namespace larkspur
