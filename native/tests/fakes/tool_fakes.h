#pragma once
// Puts recording stand-ins (build/bin/fake_tool under the programs' names) first on PATH in a temporary
// folder, and reads back what they were called with. One per test; the environment is restored after.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace larkspur::testing {

class ScopedEnv {
public:
    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        for (auto& [name, old] : saved_)
            if (old) ::setenv(name.c_str(), old->c_str(), 1);
            else ::unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name) {
        if (saved_.count(name)) return;
        const char* v = std::getenv(name.c_str());
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

inline std::filesystem::path make_temp_dir(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data());
}

class ToolFakes {
public:
    // keep_path: the usual PATH stays after the fakes (for sh and friends).
    explicit ToolFakes(const std::vector<std::string>& names, bool keep_path = true) : root_(make_temp_dir("fakes")) {
        std::filesystem::create_directories(root_ / "bin");
        for (const auto& n : names)
            std::filesystem::create_symlink(LARKSPUR_TEST_BIN_DIR "/fake_tool", root_ / "bin" / n);
        const char* path = std::getenv("PATH");
        env.set("PATH", (root_ / "bin").string() + (keep_path && path ? ":" + std::string(path) : ""));
        env.set("LARKSPUR_FAKE_LOG", log_path().string());
    }
    ~ToolFakes() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path log_path() const { return root_ / "calls.log"; }

    // Every call: the program name, then its arguments (the fake's escapes undone).
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(log_path());
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> call(1);
            for (size_t i = 0; i < line.size(); ++i) {
                char c = line[i];
                if (c == '\t') call.emplace_back();
                else if (c == '\\' && i + 1 < line.size()) {
                    char e = line[++i];
                    call.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
                } else call.back() += c;
            }
            out.push_back(std::move(call));
        }
        return out;
    }

    ScopedEnv env;

private:
    std::filesystem::path root_;
};

}  // namespace larkspur::testing
