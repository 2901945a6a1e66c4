// The Google Sheets integration is not built yet: each command answers so.
#include "commands/google.h"

namespace larkspur {

namespace {
Err missing(const char* name) { return err(std::string(name) + ": not available in this build"); }
}  // namespace

Result<JsonText> google_oauth_start(platform::App&) { return missing("google_oauth_start"); }
Result<JsonText> google_oauth_status(platform::App&) { return missing("google_oauth_status"); }
Result<std::string> google_oauth_disconnect(platform::App&) { return missing("google_oauth_disconnect"); }
Result<std::string> google_oauth_save_config(platform::App&, const std::string&, const std::string&) {
    return missing("google_oauth_save_config");
}
Result<std::string> google_sheets_execute(platform::App&, const std::string&, const std::string&, const std::string&,
                                          const std::string&, const std::string&, const std::optional<std::string>&) {
    return missing("google_sheets_execute");
}
Result<JsonText> google_sheets_list_tabs(platform::App&, const std::string&) { return missing("google_sheets_list_tabs"); }
Result<JsonText> google_sheets_list_columns(platform::App&, const std::string&, const std::string&) {
    return missing("google_sheets_list_columns");
}
Result<JsonText> google_drive_list_spreadsheets(platform::App&) { return missing("google_drive_list_spreadsheets"); }

}  // namespace larkspur
