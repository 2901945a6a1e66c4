/*
 * Stubs the workflow storage and decoding for a build without it. Finding the path, loading,
 * saving and decoding each fail with a "not available in this build" error that names a workflow
 * command.
 */
#include "commands/workflows.h"

namespace larkspur {
namespace {
Err missing(const char* name) { return err(std::string(name) + ": not available in this build"); }
}  // namespace
Result<std::filesystem::path> workflows_json_path(platform::App&) { return missing("workflows_json_path"); }
Result<std::vector<SavedWorkflow>> load_workflows(platform::App&) { return missing("load_workflows"); }
// Uses the same name as load_workflows, so both calls report one message.
Result<JsonText> load_workflows_command(platform::App&) { return missing("load_workflows"); }
Status save_workflows(platform::App&, const std::vector<SavedWorkflow>&) { return missing("save_workflows"); }
Result<std::vector<SavedWorkflow>> decode_workflow_list(const json::Value&) { return missing("save_workflows"); }
Result<AutomationBlock> decode_automation_block(const json::Value&) { return missing("execute_workflow_block"); }
}  // namespace larkspur
