// The Google commands: bodies in commands/google/ (configuration and token store, sign-in, Sheets and Drive).
#include "commands/google.h"

#include "commands/google/sheets.h"
#include "commands/google/sign_in.h"
#include "commands/google/client_config.h"
#include "commands/google/status.h"
#include "commands/google/token_file.h"
#include "support/blocking_pool.h"
#include "support/task_sequence.h"

namespace larkspur {

namespace {
// Wraps a successful string as JSON text; an error passes through unchanged via TRY.
Result<JsonText> as_json(Result<std::string> r) {
    return JsonText{TRY(std::move(r))};
}
}  // namespace

// The sequence is built on the first call and shared by every caller after it.
void in_google_order(std::function<void()> job) {
    // Never destroyed, like the pool it runs on.
    static TaskSequence* sequence = new TaskSequence(BlockingPool::shared());
    sequence->post(std::move(job));
}

Result<JsonText> google_oauth_start(platform::App& app) { return as_json(google::google_oauth_start_json(app)); }

// The callback converts the result to JSON text before calling done; when done runs depends on
// google::google_oauth_start_beside.
void google_oauth_start_beside(platform::App& app, std::function<void(Result<JsonText>)> done) {
    google::google_oauth_start_beside(app, [done = std::move(done)](Result<std::string> r) { done(as_json(std::move(r))); });
}

Result<JsonText> google_oauth_status(platform::App& app) {
    // Reading the status has no error path here; its value is serialised and always returned as
    // success.
    return JsonText{google::write_status(google::read_auth_status(app))};
}

// These forward unchanged, so the text or error comes from the google/ functions.
Result<std::string> google_oauth_disconnect(platform::App& app) { return google::disconnect(app); }

Result<std::string> google_oauth_save_config(platform::App& app, const std::string& client_id,
                                             const std::string& client_secret) {
    return google::save_client_config(app, client_id, client_secret);
}

Result<std::string> google_sheets_execute(platform::App& app, const std::string& op, const std::string& spreadsheet_id,
                                          const std::string& sheet, const std::string& range,
                                          const std::string& values, const std::optional<std::string>& match_column) {
    return google::execute_sheets_operation(app, op, spreadsheet_id, sheet, range, values, match_column);
}

// The listing functions return JSON strings, which as_json wraps as JsonText.
Result<JsonText> google_sheets_list_tabs(platform::App& app, const std::string& spreadsheet_id) {
    return as_json(google::list_tabs(app, spreadsheet_id));
}

Result<JsonText> google_sheets_list_columns(platform::App& app, const std::string& spreadsheet_id,
                                            const std::string& sheet) {
    return as_json(google::list_columns(app, spreadsheet_id, sheet));
}

Result<JsonText> google_drive_list_spreadsheets(platform::App& app) { return as_json(google::list_spreadsheets(app)); }

}  // namespace larkspur
