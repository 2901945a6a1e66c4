#pragma once
#include <functional>
#include <optional>
#include <string>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

// The Google commands wait on the keyring (up to its time limit) and on Google: they run here, beside the
// command thread, one at a time in the order they were sent, so a wait holds only the Google commands
// behind it.
void in_google_order(std::function<void()> job);

Result<JsonText> google_oauth_start(platform::App& app);
// The command as the page calls it: the wait for the browser holds no other command.
void google_oauth_start_beside(platform::App& app, std::function<void(Result<JsonText>)> done);
Result<JsonText> google_oauth_status(platform::App& app);
Result<std::string> google_oauth_disconnect(platform::App& app);
Result<std::string> google_oauth_save_config(platform::App& app, const std::string& client_id,
                                             const std::string& client_secret);
Result<std::string> google_sheets_execute(platform::App& app, const std::string& op, const std::string& spreadsheet_id,
                                          const std::string& sheet, const std::string& range,
                                          const std::string& values, const std::optional<std::string>& match_column);
Result<JsonText> google_sheets_list_tabs(platform::App& app, const std::string& spreadsheet_id);
Result<JsonText> google_sheets_list_columns(platform::App& app, const std::string& spreadsheet_id,
                                            const std::string& sheet);
Result<JsonText> google_drive_list_spreadsheets(platform::App& app);

}  // namespace larkspur
