#pragma once
// Spreadsheet operations and the lookups of the Sheets block editor, over Google's Sheets and Drive REST
// services with the signed-in user's token.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "net/http_client.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur::google {

// "Sheet!Range" with the sheet quoted unless it is plain letters, digits and underscores.
std::string build_a1_range(std::string_view sheet, std::string_view range);
// The rows of a values text (CSV or JSON): an array of arrays.
Result<json::Value> parse_sheet_rows(std::string_view values);
// 0 "A", 25 "Z", 26 "AA", 701 "ZZ".
std::string column_letters(size_t index);
// A string as it is; any other value as its compact JSON without leading and trailing double quotes.
std::optional<std::string> json_value_to_string(const json::Value* v);
// Each element through json_value_to_string; not an array: empty.
std::vector<std::string> json_values_to_strings(const json::Value* v);
std::optional<size_t> find_match_column_index(const std::vector<std::string>& headers, std::string_view name);
Result<int64_t> find_sheet_id_by_title(net::HttpClient& client, const std::string& token,
                                       const std::string& spreadsheet_id, const std::string& title);
std::vector<std::string> split_trim_nonempty(std::string_view text, char separator);

// The Google answer as compact JSON with sorted keys, or the error text.
Result<std::string> execute_sheets_operation(platform::App& app, const std::string& op,
                                             const std::string& spreadsheet_id, const std::string& sheet,
                                             const std::string& range, const std::string& values,
                                             const std::optional<std::string>& match_column);
// JSON lists: [{"title","sheetId"}], [{"index","letter","header"}], [{"id","name"}].
Result<std::string> list_tabs(platform::App& app, const std::string& spreadsheet_id);
Result<std::string> list_columns(platform::App& app, const std::string& spreadsheet_id, const std::string& sheet);
Result<std::string> list_spreadsheets(platform::App& app);

}  // namespace larkspur::google
