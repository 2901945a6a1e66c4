/*
 * Tests the workflow store from both ends: the list the page sends is decoded, saved as
 * workflows.json in the app data folder, and loaded back. A golden pretty-printed file pins the
 * exact bytes written. Three readers are checked against each other: the file-text parser, the
 * value decoder and the text decoder must accept the same texts, yield the same records and refuse
 * the same faults. Further cases pin the error texts for path and file failures, the
 * temporary-file replacement, setting an unreadable store aside, and refusing non-regular files.
 * The `to_value` helpers build an independent document rendering that serves as the oracle for the
 * writers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "commands/workflows.h"
#include "fake_app.h"
#include "fakes/fake_global_shortcuts.h"
#include "commands/automation/capture.h"
#include "hotkeys.h"
#include "json/json.h"
#include "platform/backend.h"
#include "store/workflow_store.h"
#include "support/blocking_pool.h"
#include "support/diag.h"

using namespace larkspur;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A missing file reads as an empty string.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates the parent folders first, so a test can plant a store in a data folder that does not
// exist yet.
void write_bytes(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A parse failure is recorded as a test failure with its position. A null value is returned so the
// decoder under test still runs and reports its own error.
json::Value parsed(std::string_view text) {
    auto r = json::parse(text);
    if (auto* e = std::get_if<json::Error>(&r)) ADD_FAILURE() << e->with_position();
    return std::get_if<json::Value>(&r) ? std::get<json::Value>(r) : json::Value();
}

// What the page sends: object and array forms, run-time marks and every optional in both states.
const char* kArgument = R"([
  {"id": "wf-1", "name": "Morning \"report\" \\ 한글/\u0001\u007f", "updatedAt": 1718000000123,
   "blocks": [
     {"id": "b1", "type": "open_app", "title": "Open", "value": "{\"app\":\"Safari\"}\n\t",
      "position": {"x": 10, "y": 0.5}, "isSimulating": false, "hasRun": true, "lastError": null,
      "lastOutput": {"nested": [1, 2, {"deep": true}]}},
     {"id": "b2", "type": "delay", "title": "Wait", "value": "1000", "position": {"x": 1e21, "y": -0.0}}
   ],
   "edges": [
     {"id": "e1", "source": "b1", "target": "b2", "sourceHandle": "true", "targetHandle": null},
     ["e2", "b2", "b1"]
   ],
   "schedule": {"enabled": true, "cron": "0 9 * * 1-5"},
   "hotkey": {"enabled": true, "modifiers": ["cmd", "shift"], "key": "k", "code": "KeyK", "scope": "global",
              "appName": "Safari"}},
  {"id": "wf-2", "name": "Minimal", "updatedAt": -5,
   "blocks": [{"id": "b3", "type": "shell", "title": "Run", "value": ""}], "hotkey": {}},
  ["wf-3", "Array form", [["b4", "notification", "Note", "hi", [1.25, -3]]], [], null, [true, ["ctrl"]], 0]
])";

const char* kGolden = R"([
  {
    "id": "wf-1",
    "name": "Morning \"report\" \\ 한글/\u0001)"
                      "\x7f"
                      R"(",
    "blocks": [
      {
        "id": "b1",
        "type": "open_app",
        "title": "Open",
        "value": "{\"app\":\"Safari\"}\n\t",
        "position": {
          "x": 10.0,
          "y": 0.5
        }
      },
      {
        "id": "b2",
        "type": "delay",
        "title": "Wait",
        "value": "1000",
        "position": {
          "x": 1e21,
          "y": -0.0
        }
      }
    ],
    "edges": [
      {
        "id": "e1",
        "source": "b1",
        "target": "b2",
        "sourceHandle": "true",
        "targetHandle": null
      },
      {
        "id": "e2",
        "source": "b2",
        "target": "b1",
        "sourceHandle": null,
        "targetHandle": null
      }
    ],
    "schedule": {
      "enabled": true,
      "cron": "0 9 * * 1-5"
    },
    "hotkey": {
      "enabled": true,
      "modifiers": [
        "cmd",
        "shift"
      ],
      "key": "k",
      "code": "KeyK",
      "scope": "global",
      "appName": "Safari"
    },
    "updatedAt": 1718000000123
  },
  {
    "id": "wf-2",
    "name": "Minimal",
    "blocks": [
      {
        "id": "b3",
        "type": "shell",
        "title": "Run",
        "value": "",
        "position": {
          "x": 0.0,
          "y": 0.0
        }
      }
    ],
    "edges": [],
    "schedule": null,
    "hotkey": {
      "enabled": false,
      "modifiers": [],
      "key": "",
      "code": "",
      "scope": "app",
      "appName": null
    },
    "updatedAt": -5
  },
  {
    "id": "wf-3",
    "name": "Array form",
    "blocks": [
      {
        "id": "b4",
        "type": "notification",
        "title": "Note",
        "value": "hi",
        "position": {
          "x": 1.25,
          "y": -3.0
        }
      }
    ],
    "edges": [],
    "schedule": null,
    "hotkey": {
      "enabled": true,
      "modifiers": [
        "ctrl"
      ],
      "key": "",
      "code": "",
      "scope": "app",
      "appName": null
    },
    "updatedAt": 0
  }
])";

// The records as document values, written out key by key: the oracle the writers' text is checked against.
json::Value opt(const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(); }

// Key order here must match the writers' order, since the oracle's text is compared byte for byte.
json::Value to_value(const WorkflowNodePosition& p) { return json::Value::object().set("x", p.x).set("y", p.y); }

json::Value to_value(const SavedWorkflowBlock& b) {
    return json::Value::object()
        .set("id", b.id)
        .set("type", b.type)
        .set("title", b.title)
        .set("value", b.value)
        .set("position", to_value(b.position));
}

// Absent handles become null rather than being left out, as in the golden file.
json::Value to_value(const WorkflowEdge& e) {
    return json::Value::object()
        .set("id", e.id)
        .set("source", e.source)
        .set("target", e.target)
        .set("sourceHandle", opt(e.sourceHandle))
        .set("targetHandle", opt(e.targetHandle));
}

json::Value to_value(const WorkflowSchedule& s) {
    return json::Value::object().set("enabled", s.enabled).set("cron", s.cron);
}

// Modifiers keep their order.
json::Value to_value(const WorkflowHotkey& h) {
    json::Value mods = json::Value::array();
    for (const auto& m : h.modifiers) mods.push(m);
    return json::Value::object()
        .set("enabled", h.enabled)
        .set("modifiers", std::move(mods))
        .set("key", h.key)
        .set("code", h.code)
        .set("scope", h.scope)
        .set("appName", opt(h.appName));
}

// Declared ahead of the template because these helpers sit in an unnamed namespace.
// Argument-dependent lookup on the record types cannot find them, so the template's call must see
// this declaration when the template is defined.
json::Value to_value(const SavedWorkflow& w);

template <class T>
json::Value list_to_value(const std::vector<T>& items) {
    json::Value a = json::Value::array();
    for (const auto& item : items) a.push(to_value(item));
    return a;
}

// An absent schedule or hotkey is written as null. updatedAt comes last to match the writers'
// order.
json::Value to_value(const SavedWorkflow& w) {
    return json::Value::object()
        .set("id", w.id)
        .set("name", w.name)
        .set("blocks", list_to_value(w.blocks))
        .set("edges", list_to_value(w.edges))
        .set("schedule", w.schedule ? to_value(*w.schedule) : json::Value())
        .set("hotkey", w.hotkey ? to_value(*w.hotkey) : json::Value())
        .set("updatedAt", w.updatedAt);
}

json::Value workflow_list_to_json(const std::vector<SavedWorkflow>& list) { return list_to_value(list); }

// Names in the data folder that start with workflows.json: the store and anything beside it.
std::vector<std::string> store_names(const fakes::FakeApp& app) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(app.data_dir()))
        if (e.path().filename().string().rfind("workflows.json", 0) == 0) names.push_back(e.path().filename());
    // Sorted so the comparison does not depend on directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

// On a decode failure the test is marked failed and an empty list comes back, so later steps still
// run.
std::vector<SavedWorkflow> argument_list(std::string_view text) {
    auto list = decode_workflow_list(parsed(text));
    EXPECT_TRUE(list.ok()) << list.error();
    return list.ok() ? *list : std::vector<SavedWorkflow>{};
}

}  // namespace

// A fake global-shortcut facility and a resync hook are installed. Each save then re-registers
// hotkeys for the list it wrote.
TEST(WorkflowStore, SavesTheGoldenFileAndLoadsItBack) {
    fakes::FakeApp app;
    auto facility = std::make_shared<larkspur::testing::FakeShortcuts>();
    // The fake replaces the platform backend for the life of this scope.
    platform::ScopedBackend<platform::GlobalShortcuts> in_place(facility);
    capture::CaptureState armed;
    HotkeyFiring firing{armed};
    set_resync_after_save([&firing](platform::App& a, const std::vector<SavedWorkflow>& saved) {
        return sync_saved_shortcuts(a, firing, saved);
    });  // as start-up does
    auto list = argument_list(kArgument);
    diag::Capture capture;
    ASSERT_TRUE(save_workflows(app, list).ok());
    // The hotkeys are synchronised again to the list just written.
    auto lines = capture.out();
    // All three workflows are synced, but only wf-1 has an enabled global hotkey with a key. So
    // exactly one chord is registered, spelled as modifiers plus code.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Hotkey] Synced global shortcuts for 3 workflow(s)"), lines.end());
    EXPECT_EQ(facility->chords, std::vector<std::string>{"Command+Shift+KeyK"});
    fs::path file = app.data_dir() / "workflows.json";
    std::string first = read_bytes(file);
    EXPECT_EQ(first, kGolden);

    // A second save of the same list writes identical bytes, and the hook runs once per save,
    // giving two sets.
    ASSERT_TRUE(save_workflows(app, list).ok());
    EXPECT_EQ(facility->sets, 2);
    // The hook is process-wide, so it is cleared to keep later tests from syncing shortcuts.
    set_resync_after_save(nullptr);
    EXPECT_EQ(read_bytes(file), first);
    EXPECT_EQ(store_names(app), std::vector<std::string>{"workflows.json"});  // no temporary file left

    // The answer is the list written anew: compact, defaults filled in, run-time marks gone.
    auto answer = load_workflows_command(app);
    ASSERT_TRUE(answer.ok()) << answer.error();
    // The load command answers with the compact form of the records as they would be written, not
    // the file's own text.
    EXPECT_EQ(answer->text, json::write_compact(parsed(kGolden)));
    EXPECT_EQ(answer->text.find("lastOutput"), std::string::npos);
    EXPECT_EQ(read_bytes(file), first);  // a load never rewrites

    auto loaded = load_workflows(app);
    ASSERT_TRUE(loaded.ok());
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_EQ((*loaded)[0].blocks[0].position.x, 10.0);
    EXPECT_FALSE((*loaded)[1].schedule.has_value());
    EXPECT_EQ((*loaded)[1].hotkey->scope, "app");
    // Writing the loaded records reproduces the file byte for byte, so loading then saving changes
    // nothing.
    EXPECT_EQ(write_workflow_list_pretty(*loaded), first);
}

TEST(WorkflowStore, EmptyListAndMissingFile) {
    fakes::FakeApp app;
    auto answer = load_workflows_command(app);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer->text, "[]");
    // The data folder is created by a load, yet no store file is written.
    EXPECT_TRUE(fs::is_directory(app.data_dir()));  // created with its parents on every load
    EXPECT_FALSE(fs::exists(app.data_dir() / "workflows.json"));

    ASSERT_TRUE(save_workflows(app, {}).ok());
    EXPECT_EQ(read_bytes(app.data_dir() / "workflows.json"), "[]");

    fs::remove_all(app.data_dir());
    // The save creates the data folder again after it was removed.
    ASSERT_TRUE(save_workflows(app, {}).ok());  // the folder comes back
    EXPECT_EQ(read_bytes(app.data_dir() / "workflows.json"), "[]");
}

// Each text is fed to the file loader, which reports line and column. When it is JSON, it is also
// fed as a value and as argument text, where errors carry no position. The file must be left
// unchanged by a failed load.
TEST(WorkflowStore, ReadingFailuresInFileAndArgument) {
    const std::string w = R"("id":"w","name":"n","blocks":[],"updatedAt":1)";
    const std::string block = R"("id":"b","type":"t","title":"x","value":"v")";
    std::string deep;
    // deep holds 127 nested arrays. Together with the top array and the workflow object, that
    // gives 129 levels.
    for (int i = 0; i < 127; ++i) deep += '[';
    for (int i = 0; i < 127; ++i) deep += ']';
    struct Case {
        std::string text;
        std::string in_file;      // load_workflows on the text
        std::string as_argument;  // the same value given to save_workflows; empty when it is not JSON
    } cases[] = {
        {"{}", "invalid type: map, expected a sequence at line 1 column 1", "invalid type: map, expected a sequence"},
        {"[] x", "trailing characters at line 1 column 4", ""},
        // Faults are reported in reading order: a bad workflow before a later syntax fault.
        {"[{}] x", "missing field `id` at line 1 column 3", ""},
        {"[{\"id\":5}, oops", "invalid type: integer `5`, expected a string at line 1 column 8", ""},
        {"{ not json", "invalid type: map, expected a sequence at line 1 column 1", ""},
        {" \"x\"", "invalid type: string \"x\", expected a sequence at line 1 column 4",
         "invalid type: string \"x\", expected a sequence"},
        {"", "EOF while parsing a value at line 1 column 0", ""},
        {"[{" + w + ",\"id\":\"again\"}]", "duplicate field `id` at line 1 column 52", "duplicate field `id`"},
        {R"([{"id":"w","name":"n","updatedAt":1}])", "missing field `blocks` at line 1 column 36",
         "missing field `blocks`"},
        {R"([{"id":"w","name":"n","blocks":[],"updatedAt":1.0}])",
         "invalid type: floating point `1.0`, expected i64 at line 1 column 49",
         "invalid type: floating point `1.0`, expected i64"},
        {R"([{"id":"w","name":"n","blocks":[],"updatedAt":1e3}])",
         "invalid type: floating point `1000.0`, expected i64 at line 1 column 49",
         "invalid type: floating point `1000.0`, expected i64"},
        {R"([{"id":"w","name":"n","blocks":[],"updatedAt":9223372036854775808}])",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 65",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"[{" + w + ",\"edges\":null}]", "invalid type: null, expected a sequence at line 1 column 60",
         "invalid type: null, expected a sequence"},
        {R"([{"id":"w","name":"n","blocks":[{)" + block + R"(,"position":null}],"updatedAt":1}])",
         "invalid type: null, expected struct WorkflowNodePosition at line 1 column 92",
         "invalid type: null, expected struct WorkflowNodePosition"},
        {R"([{"id":"w","name":"n","blocks":[{)" + block + R"(,"position":{"x":"1","y":2}}],"updatedAt":1}])",
         "invalid type: string \"1\", expected f64 at line 1 column 96", "invalid type: string \"1\", expected f64"},
        {"[{" + w + ",\"hotkey\":{\"code\":null}}]", "invalid type: null, expected a string at line 1 column 69",
         "invalid type: null, expected a string"},
        {"[{" + w + ",\"hotkey\":{\"modifiers\":[\"cmd\",1]}}]",
         "invalid type: integer `1`, expected a string at line 1 column 78",
         "invalid type: integer `1`, expected a string"},
        {"[{" + w + ",\"schedule\":{\"enabled\":true}}]", "missing field `cron` at line 1 column 75",
         "missing field `cron`"},
        {"[{" + w + ",\"schedule\":5}]", "invalid type: integer `5`, expected struct WorkflowSchedule at line 1 column 60",
         "invalid type: integer `5`, expected struct WorkflowSchedule"},
        {R"([["w","n",[],[],null,null]])", "invalid length 6, expected struct SavedWorkflow with 7 elements at line 1 column 26",
         "invalid length 6, expected struct SavedWorkflow with 7 elements"},
        {R"([["w","n",[],[],null,null,1,2]])", "trailing characters at line 1 column 29",
         "invalid length 8, expected fewer elements in array"},
        {R"([["w","n",[["b","t","x"]],[],null,null,1]])",
         "invalid length 3, expected struct SavedWorkflowBlock with 5 elements at line 1 column 24",
         "invalid length 3, expected struct SavedWorkflowBlock with 5 elements"},
        {R"([["w","n",[],[["e","a"]],null,null,1]])",
         "invalid length 2, expected struct WorkflowEdge with 5 elements at line 1 column 23",
         "invalid length 2, expected struct WorkflowEdge with 5 elements"},
        // Nesting counts from the top-level array, inside values that are skipped too.
        {"[{" + w + ",\"lastOutput\":" + deep + "}]", "recursion limit exceeded at line 1 column 188", ""},
        {"[{" + w + ",\"lastOutput\":" + deep.substr(1, 252) + "}]", "ok", "ok"},
        {"[\"\xff\"]", "stream did not contain valid UTF-8", ""},
    };
    // A fresh app per case, so no store or folder carries over between texts.
    for (const auto& c : cases) {
        fakes::FakeApp app;
        write_bytes(app.data_dir() / "workflows.json", c.text);
        auto loaded = load_workflows(app);
        EXPECT_EQ(loaded.ok() ? "ok" : loaded.error(), c.in_file) << c.text;
        EXPECT_EQ(read_bytes(app.data_dir() / "workflows.json"), c.text);
        // Texts that are not JSON at all cannot be passed as an argument value, so only the file
        // reader covers them.
        if (c.as_argument.empty()) continue;
        auto decoded = decode_workflow_list(parsed(c.text));
        EXPECT_EQ(decoded.ok() ? "ok" : decoded.error(), c.as_argument) << c.text;
        auto from_text = decode_workflow_list_text(c.text);  // the argument sent as its text
        EXPECT_EQ(from_text.ok() ? "ok" : from_text.error(), c.as_argument) << c.text;
    }
}

// The file reader takes every text the value reader takes to the same records, whichever way it reads it.
TEST(WorkflowStore, FileReaderAgreesWithTheValueReader) {
    const std::string w = R"("id":"w","name":"n","blocks":[],"updatedAt":1)";
    const std::string texts[] = {
        kArgument,
        kGolden,
        "[]",
        " \n\t[ ]\r\n",
        // escapes in keys and values, pairs and plain non-ASCII text
        R"([{"i\u0064":"\ud83d\ude00 \u00e9\/\b\f\n\r\t","name":"한글 é","blocks":[],"updatedAt":-9223372036854775808}])",
        // members in any order, unknown ones of every kind skipped, defaulted ones left out
        R"([{"updatedAt":0,"extra":{"a":[1,-2.5e-3,true,false,null,"s",{"b":[[]]}]},"blocks":[{"value":"v","title":"t",)"
        R"("type":"x","id":"b","position":{"y":-0,"x":1E+2,"z":9}}],"name":"n","id":"w","hotkey":{}}])",
        // numbers a position may hold: past 64 bits, -0.0, tiny, huge
        R"([{"id":"w","name":"n","updatedAt":1,"blocks":[{"id":"b","type":"t","title":"x","value":"v",)"
        R"("position":{"x":123456789012345678901234567890,"y":18446744073709551615}},)"
        R"({"id":"c","type":"t","title":"x","value":"v","position":{"x":-0.0,"y":1e-400}},)"
        R"({"id":"d","type":"t","title":"x","value":"v","position":{"x":-9223372036854775809,"y":1.7976931348623157e308}}]}])",
        // nulls where they are allowed, a schedule left out, a hotkey of null
        "[{" + w + R"(,"edges":[{"id":"e","source":"a","target":"b","sourceHandle":null}],"hotkey":null}])",
        "[{" + w + R"(,"schedule":null,"hotkey":{"appName":null,"modifiers":[],"scope":"global"}}])",
        // records in their array form
        R"([["w","n",[["b","t","x","v"]],[["e","a","b","true",null]],[false,"* * * * *"],null,7]])",
    };
    // The file reader, the value decoder and the text decoder must produce records that write out
    // identically. The compact writer is also checked against the oracle built from the decoded
    // values.
    for (const auto& text : texts) {
        auto from_file = parse_workflow_list(text);
        ASSERT_TRUE(from_file.ok()) << from_file.error() << "\n" << text;
        auto from_value = decode_workflow_list(parsed(text));
        ASSERT_TRUE(from_value.ok()) << from_value.error();
        EXPECT_EQ(write_workflow_list_pretty(*from_file), write_workflow_list_pretty(*from_value)) << text;
        EXPECT_EQ(write_workflow_list_compact(*from_file), json::write_compact(workflow_list_to_json(*from_value)));
        auto from_text = decode_workflow_list_text(text);
        ASSERT_TRUE(from_text.ok()) << from_text.error();
        EXPECT_EQ(write_workflow_list_pretty(*from_text), write_workflow_list_pretty(*from_value)) << text;
    }
    // and refuses what the value reader refuses
    const std::string faults[] = {
        "[{" + w + ",}]",
        "[{" + w + "},]",
        "[{" + w + R"(,"x":1e999}])",
        "[{" + w + R"(,"x":01}])",
        "[{" + w + R"(,"x":"\ud800"}])",
        "[{" + w + R"(,"x":"tab	in"}])",
        "[{" + w + R"(,"x":nul}])",
        "[{" + w + R"(,"updatedAt":2}])",
        "[{" + w + R"(,"updatedAt":-0}])",
        "[{" + w + "}] [",
    };
    for (const auto& text : faults) {
        auto from_file = parse_workflow_list(text);
        auto parsed_text = json::parse(text);
        ASSERT_FALSE(from_file.ok()) << text;
        EXPECT_FALSE(decode_workflow_list_text(text).ok()) << text;
        // When the document parser itself refuses the text, the file reader must give the parser's
        // error text with position. Duplicate updatedAt parses as JSON, so for those only the
        // refusal is checked.
        if (auto* e = std::get_if<json::Error>(&parsed_text)) {
            EXPECT_EQ(from_file.error(), e->with_position()) << text;
        }
    }
}

// What the writer gives is what the document writer gives for the same records.
TEST(WorkflowStore, WritersAgreeWithTheDocumentWriter) {
    // A copy of the first workflow is changed to exercise number formatting, string escaping and
    // empty arrays.
    auto list = argument_list(kArgument);
    list.push_back(list[0]);
    list.back().blocks[0].position = {1e-7, 123456.789};
    list.back().blocks[0].value = std::string("\x01\x1f\"\\ quote \xed\x95\x9c", 13) + std::string(40, 'x') + "\"";
    list.back().edges.clear();
    list.back().hotkey->modifiers.clear();
    EXPECT_EQ(write_workflow_list_pretty(list), json::write_pretty(workflow_list_to_json(list)));
    EXPECT_EQ(write_workflow_list_compact(list), json::write_compact(workflow_list_to_json(list)));
    std::string pieces;
    int calls = 0;
    // The streaming form hands the text to a sink. For a list this small all of it arrives in one
    // piece.
    write_workflow_list_pretty(list, [&](std::string_view p) {
        pieces += p;
        ++calls;
        return true;
    });
    EXPECT_EQ(pieces, json::write_pretty(workflow_list_to_json(list)));
    EXPECT_EQ(calls, 1);
    // An empty list is written as [] with no line break.
    EXPECT_EQ(write_workflow_list_pretty({}), "[]");
}

TEST(WorkflowStore, PathAndFileErrors) {
    {
        fakes::FakeApp app;
        // A data-folder lookup failure is passed on with an "app_data_dir: " prefix by both load
        // and save.
        app.set_data_dir_error("no home folder");
        EXPECT_EQ(load_workflows(app).error(), "app_data_dir: no home folder");
        EXPECT_EQ(save_workflows(app, {}).error(), "app_data_dir: no home folder");
    }
    {
        fakes::FakeApp app;
        write_bytes(app.data_dir(), "not a folder");
        // The data path is a plain file. Creating the folder fails with EEXIST on load; a folder
        // beneath it fails with ENOTDIR on save.
        EXPECT_EQ(load_workflows(app).error(), "File exists (os error 17)");
        app.set_data_dir(app.data_dir() / "below");
        EXPECT_EQ(save_workflows(app, {}).error(), "Not a directory (os error 20)");
    }
    {
        fakes::FakeApp app;
        fs::create_directories(app.data_dir() / "workflows.json");
        EXPECT_EQ(load_workflows(app).error(), "Is a directory (os error 21)");
        // A folder in the store's place fails both load and save with EISDIR. It is left in place,
        // and the save's temporary file is removed.
        EXPECT_EQ(save_workflows(app, {}).error(), "Is a directory (os error 21)");
        EXPECT_TRUE(fs::is_directory(app.data_dir() / "workflows.json"));
        EXPECT_EQ(store_names(app), std::vector<std::string>{"workflows.json"});  // the temporary file is gone
    }
    {
        // A store reached through a symbolic link that points nowhere reads as absent.
        fakes::FakeApp app;
        fs::create_directories(app.data_dir());
        fs::create_symlink(app.root() / "nowhere", app.data_dir() / "workflows.json");
        // A dangling symbolic link at the store's path loads as an empty list.
        EXPECT_EQ(load_workflows_command(app)->text, "[]");
    }
}

TEST(WorkflowStore, SavesWhateverIsPlantedAtTheOldTemporaryName) {
    const auto list = argument_list(R"([{"id":"x","name":"y","blocks":[],"updatedAt":2}])");
    {
        fakes::FakeApp app;
        fs::create_directories(app.data_dir());
        write_bytes(app.root() / "elsewhere", "precious");
        fs::create_symlink(app.root() / "elsewhere", app.data_dir() / "workflows.json.tmp");
        // A link planted at workflows.json.tmp is not written through: its target stays untouched,
        // the store becomes a real file, and the link remains. So the save uses a temporary name
        // of its own.
        ASSERT_TRUE(save_workflows(app, list).ok());
        EXPECT_EQ(read_bytes(app.root() / "elsewhere"), "precious");
        EXPECT_FALSE(fs::is_symlink(app.data_dir() / "workflows.json"));
        EXPECT_EQ(load_workflows(app)->at(0).id, "x");
        EXPECT_TRUE(fs::is_symlink(app.data_dir() / "workflows.json.tmp"));
    }
    {
        fakes::FakeApp app;
        // A folder at that name does not block saves either, and it is left where it is.
        fs::create_directories(app.data_dir() / "workflows.json.tmp");
        ASSERT_TRUE(save_workflows(app, list).ok());
        ASSERT_TRUE(save_workflows(app, {}).ok());
        EXPECT_EQ(read_bytes(app.data_dir() / "workflows.json"), "[]");
        EXPECT_EQ(store_names(app), (std::vector<std::string>{"workflows.json", "workflows.json.tmp"}));
    }
}

TEST(WorkflowStore, OnlyARegularFileIsRead) {
    struct Case {
        std::function<void(const fs::path&)> plant;
        std::string error;
    } cases[] = {
        {[](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "workflows.json is not a regular file (a FIFO)"},
        {[](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "workflows.json is not a regular file (a character device)"},
    };
    for (const auto& c : cases) {
        fakes::FakeApp app;
        fs::create_directories(app.data_dir());
        const fs::path file = app.data_dir() / "workflows.json";
        c.plant(file);
        // The error names the file kind. A load does not open such a file as a store.
        EXPECT_EQ(load_workflows(app).error(), c.error);
        // A save replaces it; nothing is kept aside, as nothing was stored in it.
        ASSERT_TRUE(save_workflows(app, {}).ok());
        EXPECT_EQ(read_bytes(file), "[]");
        EXPECT_EQ(store_names(app), std::vector<std::string>{"workflows.json"});
    }
}

// A store that fails to parse is renamed to workflows.json.unreadable- plus a suffix before the
// new list is written. One "Moved" line names the new path and the parse error.
TEST(WorkflowStore, UnreadableStoreIsKeptAsideBeforeASave) {
    fakes::FakeApp app;
    fs::path file = app.data_dir() / "workflows.json";
    const std::string broken = R"([{"id":"w","name":"n","blocks":[],"updatedAt":1)";
    write_bytes(file, broken);
    ASSERT_FALSE(load_workflows(app).ok());

    diag::Capture capture;
    ASSERT_TRUE(save_workflows(app, argument_list(R"([{"id":"x","name":"y","blocks":[],"updatedAt":2}])")).ok());
    EXPECT_TRUE(load_workflows(app).ok());

    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(app.data_dir()))
        if (e.path().filename().string().rfind("workflows.json.unreadable-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), broken);
    auto moved = [&] {
        std::vector<std::string> lines;
        for (const auto& line : capture.out())
            if (line.rfind("Moved ", 0) == 0) lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(moved(), std::vector<std::string>{"Moved unreadable workflows.json aside to " + aside[0].string() +
                                                " (EOF while parsing an object at line 1 column 47)"});

    // A store that loads is simply replaced.
    ASSERT_TRUE(save_workflows(app, {}).ok());
    // A store that loads is overwritten without another move.
    EXPECT_EQ(moved().size(), 1u);
    EXPECT_EQ(read_bytes(file), "[]");
}

TEST(WorkflowStore, AutomationBlockArgument) {
    // An extra member is ignored, while a missing value is refused. The array form needs exactly
    // four elements.
    auto ok = decode_automation_block(parsed(R"({"id":"a","type":"shell","title":"t","value":"v","extra":1})"));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->type, "shell");
    EXPECT_EQ(decode_automation_block(parsed(R"({"id":"a","type":"shell","title":"t"})")).error(),
              "missing field `value`");
    EXPECT_EQ(decode_automation_block(parsed(R"(["a","shell","t"])")).error(),
              "invalid length 3, expected struct AutomationBlock with 4 elements");
    EXPECT_TRUE(decode_automation_block(parsed(R"(["a","shell","t","v"])")).ok());
    // The default scope matches the "app" filled into hotkeys in the golden file.
    EXPECT_EQ(default_hotkey_scope(), "app");
}

TEST(WorkflowStore, SavesLeaveNoDescriptorBehindWhileTheSharedPoolIsStuck) {
    // Every worker of the shared pool held, as by icons stuck on outside files, and more work queued.
    struct Held {
        std::mutex mu;
        std::condition_variable cv;
        int holding = 0;
        bool released = false;
    };
    auto held = std::make_shared<Held>();
    // Eight tasks that block until released are submitted to the process-wide pool, so queued work
    // stays behind whatever workers they occupy.
    for (int i = 0; i < 8; ++i)
        BlockingPool::shared().submit([held] {
            std::unique_lock g(held->mu);
            ++held->holding;
            held->cv.notify_all();
            held->cv.wait(g, [&] { return held->released; });
        });
    {
        std::unique_lock g(held->mu);
        // The test proceeds once at least four tasks are holding, and fails if that takes more
        // than ten seconds.
        ASSERT_TRUE(held->cv.wait_for(g, std::chrono::seconds(10), [&] { return held->holding >= 4; }));
    }
    auto open_descriptors = [] {
        // Counts the entries in /proc/self/fd. The iterator's own descriptor is counted in every
        // reading alike.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };

    fakes::FakeApp app;
    const auto list = argument_list(R"([{"id":"x","name":"y","blocks":[],"updatedAt":2}])");
    // The first save runs before the baseline, so anything it opens for the first time is already
    // counted.
    ASSERT_TRUE(save_workflows(app, list).ok());
    const auto before = open_descriptors();
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(save_workflows(app, list).ok());
    // Each replaced file is let go of on a path of its own, soon after its save.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 5 ms for up to ten seconds. The count must fall back to the baseline even though
    // the pool cannot run anything.
    while (open_descriptors() > before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(open_descriptors(), before);
    {
        std::lock_guard g(held->mu);
        // The held workers are released at the end so the shared pool is free for later tests. The
        // shared Held object outlives this scope through the tasks' copies.
        held->released = true;
    }
    held->cv.notify_all();
}
