// A recording stand-in for the external programs the core runs by name (osascript, open, qlmanage,
// screencapture, xdg-open). Tests link it under those names into a folder put first on PATH.
//
// Every call appends one line to $LARKSPUR_FAKE_LOG: the program name and its arguments, separated by
// tabs (tab, newline and backslash written as \t, \n and \\).
// What it answers is set per program NAME (upper-case, e.g. OSASCRIPT):
//   FAKE_<NAME>_STDOUT, FAKE_<NAME>_STDERR  texts to print
//   FAKE_<NAME>_EXIT                        exit status (default 0)
//   FAKE_<NAME>_SLEEP_MS                    delay before answering (a rule's own: _MATCH_1_SLEEP_MS, ...)
//   FAKE_<NAME>_MATCH                       when an argument contains this text, the answer is taken from
//                                           FAKE_<NAME>_MATCH_STDOUT, _MATCH_STDERR and _MATCH_EXIT instead
//   FAKE_<NAME>_MATCH_1 ... _MATCH_9        more such rules, each with its own _STDOUT, _STDERR and _EXIT
//                                           (FAKE_<NAME>_MATCH_1_STDOUT, ...); the first rule that matches
//                                           answers, the plain _MATCH first
//   FAKE_<NAME>_THUMBNAIL_FROM              a file whose bytes are copied into the folder after "-o", named
//                                           FAKE_<NAME>_THUMBNAIL_NAME or else "<file name of the last
//                                           argument>.png" (what a thumbnail tool writes); "{}" in it stands
//                                           for that file name
//   FAKE_<NAME>_FDS                         a file to write the descriptors it was started with into, as
//                                           numbers separated by blanks ("0 1 2")
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

static std::string escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\t') o += "\\t";
        else if (c == '\n') o += "\\n";
        else if (c == '\\') o += "\\\\";
        else o += c;
    }
    return o;
}

static const char* env(const std::string& name) { return std::getenv(name.c_str()); }

// Before anything else is opened: what the parent let through.
static void write_descriptors(const char* path) {
    std::vector<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(d)) fds.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    std::sort(fds.begin(), fds.end());
    std::string line;
    for (int fd : fds) line += (line.empty() ? "" : " ") + std::to_string(fd);
    std::ofstream(path) << line << "\n";
}

int main(int argc, char** argv) {
    std::string name = argv[0];
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    std::string upper;
    for (char c : name) upper += std::isalnum(static_cast<unsigned char>(c)) ? char(std::toupper(c)) : '_';
    if (const char* fds = env("FAKE_" + upper + "_FDS")) write_descriptors(fds);

    if (const char* log = std::getenv("LARKSPUR_FAKE_LOG")) {
        std::string line = escape(name);
        for (int i = 1; i < argc; ++i) line += "\t" + escape(argv[i]);
        line += "\n";
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
    if (const char* ms = env("FAKE_" + upper + "_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    if (const char* from = env("FAKE_" + upper + "_THUMBNAIL_FROM")) {
        std::string dir, last = argc > 1 ? argv[argc - 1] : "";
        for (int i = 1; i + 1 < argc; ++i)
            if (std::string(argv[i]) == "-o") dir = argv[i + 1];
        std::string base = last.substr(last.find_last_of('/') == std::string::npos ? 0 : last.find_last_of('/') + 1);
        const char* fixed = env("FAKE_" + upper + "_THUMBNAIL_NAME");
        std::string source = from;
        if (auto at = source.find("{}"); at != std::string::npos) source.replace(at, 2, base);
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(dir + "/" + (fixed ? std::string(fixed) : base + ".png"), std::ios::binary);
        out << in.rdbuf();
    }
    std::string answer = "FAKE_" + upper;
    for (const char* suffix : {"", "_1", "_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9"}) {
        const std::string rule = "FAKE_" + upper + "_MATCH" + suffix;
        const char* match = env(rule);
        bool matched = false;
        for (int i = 1; match && i < argc; ++i) matched = matched || std::string(argv[i]).find(match) != std::string::npos;
        if (matched) {
            answer = rule;
            break;
        }
    }
    if (const char* ms = answer != "FAKE_" + upper ? env(answer + "_SLEEP_MS") : nullptr)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    if (const char* out = env(answer + "_STDOUT")) std::fputs(out, stdout);
    if (const char* err = env(answer + "_STDERR")) std::fputs(err, stderr);
    const char* code = env(answer + "_EXIT");
    return code ? std::atoi(code) : 0;
}
