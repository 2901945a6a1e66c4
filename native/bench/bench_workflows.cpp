// Store throughput: load (read + parse + decode) and save (encode + atomic write) of 10,000 workflows of
// 20 blocks, beside nlohmann::json parsing the same text as a reference. Medians of repeated runs.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/workflow_store.h"

using namespace larkspur;
namespace fs = std::filesystem;

namespace {

class BenchApp : public platform::App {
public:
    explicit BenchApp(fs::path dir) : dir_(std::move(dir)) {}
    void deliver_event(const std::string&, const std::string&) override {}
    Result<fs::path> app_data_dir() const override { return dir_; }
    platform::Window* window(std::string_view) override { return nullptr; }
    void run_on_main(std::function<void()> fn) override { fn(); }

private:
    fs::path dir_;
};

std::vector<SavedWorkflow> generate() {
    std::vector<SavedWorkflow> list;
    for (int w = 0; w < 10000; ++w) {
        SavedWorkflow wf;
        wf.id = "workflow-" + std::to_string(w);
        wf.name = "Workflow number " + std::to_string(w) + " \xed\x95\x9c\xea\xb8\x80";
        wf.updatedAt = 1718000000000 + w;
        for (int b = 0; b < 20; ++b) {
            SavedWorkflowBlock blk;
            blk.id = "block-" + std::to_string(w) + "-" + std::to_string(b);
            blk.type = b % 2 ? "shell" : "open_app";
            blk.title = "Step " + std::to_string(b);
            blk.value = "{\"command\":\"echo \\\"hello\\\" " + std::to_string(b) + "\",\"timeout\":30}";
            blk.position = {120.5 * b, 80.0 * (w % 7)};
            wf.blocks.push_back(std::move(blk));
            if (b > 0)
                wf.edges.push_back({"edge-" + std::to_string(b), wf.blocks[b - 1].id, wf.blocks[b].id, std::nullopt,
                                    b % 3 ? std::optional<std::string>("in") : std::nullopt});
        }
        if (w % 5 == 0) wf.schedule = WorkflowSchedule{true, "0 9 * * 1-5"};
        if (w % 4 == 0) wf.hotkey = WorkflowHotkey{true, {"cmd", "shift"}, "k", "KeyK", "app", "Safari"};
        list.push_back(std::move(wf));
    }
    return list;
}

double seconds_of(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    return xs[xs.size() / 2];
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "larkspur-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    fs::path root = tmpl;
    BenchApp app(root / "data");
    auto list = generate();
    auto path = workflows_json_path(app);
    if (!path.ok()) return 1;

    // Save, load and the reference in turn, so that a machine getting busier or quieter favours none.
    const int runs = 7;
    std::vector<double> save_t, load_t, ref_t;
    std::string text;
    size_t count = 0;
    for (int i = 0; i < runs; ++i) {
        save_t.push_back(seconds_of([&] {
            if (!store_workflows(*path, list).ok()) std::abort();
        }));
        if (text.empty()) {
            std::ifstream in(*path, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
        load_t.push_back(seconds_of([&] {
            auto loaded = load_workflows(app);
            if (!loaded.ok()) std::abort();
            count = loaded->size();
        }));
        ref_t.push_back(seconds_of([&] {
            auto j = nlohmann::json::parse(text);
            if (j.size() != list.size()) std::abort();
        }));
    }
    const double mb = double(text.size()) / 1e6;
    const double save_s = median(save_t), load_s = median(load_t), ref_s = median(ref_t);

    std::printf("workflows.json: %zu workflows of 20 blocks, %.1f MB; medians of %d runs of each, in turn\n", count, mb,
                runs);
    std::printf("workflow store load (read + parse + decode): %.1f MB/s\n", mb / load_s);
    std::printf("workflow store save (encode + atomic write): %.1f MB/s\n", mb / save_s);
    std::printf("reference nlohmann::json parse of the same text: %.1f MB/s\n", mb / ref_s);
    std::printf("load vs reference: %.2fx (goal: at least 2.00x)%s\n", ref_s / load_s,
                ref_s / load_s >= 2 ? "" : "   (under the goal)");
    std::printf("save vs load: %.2fx (goal: at least 1.00x)%s\n", load_s / save_s,
                load_s / save_s >= 1 ? "" : "   (under the goal)");
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
