#pragma once
// The workflow records, as the interface sends them and workflows.json stores them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "support/result.h"

namespace larkspur {

// The scope of a hotkey that does not name one.
std::string default_hotkey_scope();

struct WorkflowNodePosition {
    double x = 0;
    double y = 0;
};

struct SavedWorkflowBlock {
    std::string id;
    std::string type;
    std::string title;
    std::string value;
    WorkflowNodePosition position;
};

struct WorkflowEdge {
    std::string id;
    std::string source;
    std::string target;
    std::optional<std::string> sourceHandle;
    std::optional<std::string> targetHandle;
};

struct WorkflowSchedule {
    bool enabled = false;
    std::string cron;
};

struct WorkflowHotkey {
    bool enabled = false;
    std::vector<std::string> modifiers;
    std::string key;
    std::string code;
    std::string scope = default_hotkey_scope();
    std::optional<std::string> appName;
};

struct SavedWorkflow {
    std::string id;
    std::string name;
    std::vector<SavedWorkflowBlock> blocks;
    std::vector<WorkflowEdge> edges;
    std::optional<WorkflowSchedule> schedule;
    std::optional<WorkflowHotkey> hotkey;
    int64_t updatedAt = 0;
};

struct AutomationBlock {
    std::string id;
    std::string type;
    std::string title;
    std::string value;
};

// The payload of hotkey-fired and schedule-fired.
struct WorkflowFiredPayload {
    std::string workflowId;
    std::string name;
};

// Readers for command arguments: the error text carries no position.
Result<std::vector<SavedWorkflow>> decode_workflow_list(const json::Value& v);
Result<AutomationBlock> decode_automation_block(const json::Value& v);
// The same list argument sent as its JSON text: the same records and messages as decode_workflow_list on
// the parsed text (a malformed text gives the parser's message).
Result<std::vector<SavedWorkflow>> decode_workflow_list_text(std::string_view text);

// Reader for the text of workflows.json: errors end with " at line L column C".
Result<std::vector<SavedWorkflow>> parse_workflow_list(std::string_view text);

// Writers: every key in table order, absent optionals as null.
std::string write_workflow_list_pretty(const std::vector<SavedWorkflow>& list);   // the file
// The file's text in pieces, in order, while `sink` answers true.
void write_workflow_list_pretty(const std::vector<SavedWorkflow>& list, const std::function<bool(std::string_view)>& sink);
std::string write_workflow_list_compact(const std::vector<SavedWorkflow>& list);  // the answer
std::string write_fired_payload_compact(const WorkflowFiredPayload& payload);

}  // namespace larkspur
