/*
 * Runs Google Sheets and Drive operations for the commands. Each entry point first requires a
 * client configuration and a valid access token, then builds a Session that sends every request
 * with that bearer token. The Session returns the JSON of a 2xx answer, and answer or
 * write_compact turns it into the text the command returns. execute_sheets_operation matches a
 * trimmed, lower-cased op name to append, update, read, clear or row deletion; update_row reads
 * the whole sheet before writing one matched row back. Range text is built by build_a1_range and
 * percent-escaped into the URL path.
 */
#include "commands/google/sheets.h"

#include <charconv>
#include <variant>

#include <fmt/format.h>

#include "commands/google/common.h"
#include "commands/google/sign_in.h"
#include "commands/google/client_config.h"
#include "config/google_endpoints.h"
#include "text/unicode.h"

namespace larkspur::google {

namespace {

// Used as a runtime format string; {} receives the normalised op.
const char* const kUnknownOp =
    "알 수 없는 op: {}. 사용: append_row | update_row | update_range | read_range | clear_range | delete_dimension";

// ASCII letters, digits and '_' only: any other name has to be quoted in A1 notation.
bool plain_name(std::string_view name) {
    for (unsigned char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A blank or all-space sheet name becomes "Sheet1".
std::string or_sheet1(std::string_view sheet) {
    std::string s = trimmed(sheet);
    return s.empty() ? "Sheet1" : s;
}

// One leading '+' is accepted and dropped, and a second one is refused. The whole text must be
// digits, with an optional '-': "12x" and out-of-range numbers give nullopt.
std::optional<int64_t> parse_i64(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The error text holds only the parser's message and its position; callers add their own prefix.
Result<json::Value> parse_json(std::string_view text) {
    auto parsed = json::parse(text);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err(e->with_position());
    return std::get<json::Value>(std::move(parsed));
}

json::Value values_body(json::Value rows) {
    json::Value body = json::Value::object();
    body.set("values", std::move(rows));
    return body;
}

// One signed-in session of requests: every request carries the bearer token.
class Session {
public:
    // Each Session has its own HttpClient, built with the shared Google timeouts and size limit.
    explicit Session(std::string token) : client_(http_options()), token_(std::move(token)) {}

    net::HttpClient& client() { return client_; }
    const std::string& token() const { return token_; }

    // A 2xx answer's body; another status fails with the prefix and Google's body.
    Result<json::Value> call(std::string_view method, const std::string& url, const json::Value* body,
                             std::string_view failure_prefix) {
        // Without a body, no Content-Type is sent and the payload stays empty.
        net::HttpHeaders headers = {{"Authorization", "Bearer " + token_}};
        std::string payload;
        if (body) {
            headers.emplace_back("Content-Type", "application/json");
            payload = json::write_compact(*body);
        }
        auto res = TRY(client_.request(method, url, headers, payload));
        // Decoding comes before the status check, so an error answer that is not JSON fails with
        // the decode message instead of failure_prefix.
        auto decoded = TRY(decode_body(res));
        // The failure message carries Google's error body as key-sorted compact JSON.
        if (!is_success(res.status)) return err(std::string(failure_prefix) + compact_sorted(decoded));
        return decoded;
    }

private:
    net::HttpClient client_;
    std::string token_;
};

// The client configuration, then a token (refreshed when needed).
Result<std::string> session_token(platform::App& app) {
    // A missing client id fails here, before any network request or token refresh.
    auto config = TRY(require_google_client_config(app));
    return get_valid_access_token(app, config);
}

// The id is escaped as one path segment, so a '/' in it becomes %2F.
std::string spreadsheet_url(const std::string& id) { return config::google_endpoints().sheets + "/" + url_escape(id); }
std::string values_url(const std::string& id, const std::string& a1) {
    // The A1 text is escaped whole: "'My Sheet'!A:B" becomes "%27My%20Sheet%27%21A%3AB".
    return spreadsheet_url(id) + "/values/" + url_escape(a1);
}

// An error passes through unchanged; a value becomes key-sorted compact JSON.
Result<std::string> answer(Result<json::Value> r) { return compact_sorted(TRY(std::move(r))); }

// Finds the first data row whose cell under matchColumn equals the key from values, then
// overwrites the cells whose header appears in values.
Result<std::string> update_row(Session& s, const std::string& id, const std::string& sheet_arg,
                               const std::string& values, const std::string& match_column) {
    const std::string sheet = or_sheet1(sheet_arg);
    const std::string key_column = trimmed(match_column);
    if (key_column.empty()) return err("update_row에는 matchColumn(매칭 컬럼)이 필요합니다.");
    auto object = parse_json(trimmed(values));
    if (!object) return err("update_row values는 JSON 객체여야 합니다: " + object.error());
    if (!object->is_object())
        return err("update_row values는 JSON 객체여야 합니다: invalid type: " + json::describe_unexpected(*object) +
                   ", expected a map");
    // Non-string keys are compared as their JSON text, so {"id": 5} matches a cell "5". A missing
    // key and an empty key are both refused.
    auto key_value = json_value_to_string(object->find(key_column));
    if (!key_value || key_value->empty()) return err(fmt::format("매칭 컬럼 '{}' 값이 비어 있습니다.", key_column));

    // Only columns A to ZZ, the first 702, are read and searched.
    auto read = TRY(s.call("GET", values_url(id, build_a1_range(sheet, "A:ZZ")), nullptr, "update_row 읽기 실패: "));
    const json::Value* rows = read.find("values");
    if (!rows || !rows->is_array() || rows->as_array().empty()) return err("시트가 비어 있습니다.");
    const json::Array& all = rows->as_array();
    // all[0] is taken as the header row and matched by exact bytes.
    const std::vector<std::string> headers = json_values_to_strings(&all[0]);
    auto key_pos = find_match_column_index(headers, key_column);
    if (!key_pos) return err(fmt::format("헤더에서 매칭 컬럼 '{}' 를 찾을 수 없습니다.", key_column));

    // The first match wins; row i of the answer is written as sheet row i + 1, because all[0] is
    // taken to be row 1.
    for (size_t i = 1; i < all.size(); ++i) {
        std::vector<std::string> cells = json_values_to_strings(&all[i]);
        // A row too short to reach the key column compares as empty, and since the key is never
        // empty, such a row never matches.
        const std::string key_cell = *key_pos < cells.size() ? cells[*key_pos] : std::string();
        if (key_cell != *key_value) continue;
        // Padded to the header width so that every header column can receive a value.
        if (cells.size() < headers.size()) cells.resize(headers.size());
        // Cells whose header is absent from values keep their current text; keys of values that
        // are not headers are ignored.
        for (size_t j = 0; j < headers.size(); ++j)
            if (const json::Value* v = object->find(headers[j])) cells[j] = json_value_to_string(v).value_or("");
        // A row longer than the header row is written back whole: the range ends at its last cell.
        const size_t row = i + 1;
        // cells holds at least one entry, since the key column was found in a non-empty header
        // row. Example: i = 3 with 5 cells gives row 4 and "A4:E4".
        const std::string range = fmt::format("A{}:{}{}", row, column_letters(cells.size() - 1), row);
        json::Value line = json::Value::array();
        for (auto& c : cells) line.push(std::move(c));
        json::Value body = values_body(json::Value::array().push(std::move(line)));
        // USER_ENTERED has Sheets read the strings as if they were typed, so numbers and formulas
        // are parsed.
        return answer(s.call("PUT", values_url(id, build_a1_range(sheet, range)) + "?valueInputOption=USER_ENTERED",
                             &body, "update_row 실패: "));
    }
    return err(fmt::format("매칭 행을 찾지 못했습니다 ({} = {}).", key_column, *key_value));
}

// values is "start,end" as row indices sent to deleteDimension. A missing or unreadable start
// becomes 1, and a missing end becomes start + 1. For example, "3" sends startIndex 3 and endIndex
// 4, one row.
Result<std::string> delete_rows(Session& s, const std::string& id, const std::string& sheet_arg,
                                const std::string& values) {
    const std::string title = or_sheet1(sheet_arg);
    // The tab's numeric sheetId comes from its own metadata request, made before the deletion.
    auto sheet_id = TRY(find_sheet_id_by_title(s.client(), s.token(), id, title));
    // Blank pieces are dropped before positions are read, so ",5" gives start 5.
    auto pieces = split_trim_nonempty(values, ',');
    std::optional<int64_t> first = pieces.size() > 0 ? parse_i64(pieces[0]) : std::nullopt;
    const int64_t start = first.value_or(1);
    std::optional<int64_t> second = pieces.size() > 1 ? parse_i64(pieces[1]) : std::nullopt;
    const int64_t end = second ? *second : start + 1;

    json::Value range = json::Value::object();
    range.set("dimension", "ROWS").set("endIndex", json::Value(end)).set("sheetId", json::Value(sheet_id));
    range.set("startIndex", json::Value(start));
    json::Value request = json::Value::object();
    request.set("deleteDimension", json::Value::object().set("range", std::move(range)));
    json::Value body = json::Value::object();
    body.set("requests", json::Value::array().push(std::move(request)));
    return answer(s.call("POST", spreadsheet_url(id) + ":batchUpdate", &body, "delete_dimension 실패: "));
}

}  // namespace

// Examples: ("", "") gives "Sheet1"; ("", "A1:B2") gives "A1:B2"; ("My Tab", "A1") gives "'My
// Tab'!A1"; ("Bob's", "") gives "'Bob''s'". A range that already holds '!' is returned as is and
// the sheet is ignored.
std::string build_a1_range(std::string_view sheet_arg, std::string_view range_arg) {
    const std::string sheet = trimmed(sheet_arg);
    const std::string range = trimmed(range_arg);
    if (sheet.empty()) return range.empty() ? "Sheet1" : range;
    std::string part = sheet;
    if (!plain_name(sheet)) {
        part = "'";
        for (char c : sheet) part += c == '\'' ? std::string("''") : std::string(1, c);
        part += "'";
    }
    if (range.empty()) return part;
    if (range.find('!') != std::string::npos) return range;
    return part + "!" + range;
}

// Turns the values argument into rows: blank text gives one empty row, text starting with '[' is
// parsed as JSON, and anything else is one row of comma-separated, trimmed cells. In that last
// case empty cells are kept, so "a,,b" gives ["a","","b"].
Result<json::Value> parse_sheet_rows(std::string_view values) {
    const std::string text = trimmed(values);
    json::Value rows = json::Value::array();
    if (text.empty()) return rows.push(json::Value::array());
    if (text.front() == '[') {
        auto parsed = parse_json(text);
        if (!parsed) return err("values JSON 파싱 실패: " + parsed.error());
        const json::Array& a = parsed->as_array();
        // The first element decides: [["a"],"x"] keeps only ["a"], while ["a",["b"]] is sent whole
        // as one row.
        if (!a.empty() && a[0].is_array()) {
            for (const auto& e : a)
                if (e.is_array()) rows.push(e);
            return rows;
        }
        return rows.push(std::move(*parsed));
    }
    json::Value row = json::Value::array();
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        row.push(trimmed(std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return rows.push(std::move(row));
}

// Bijective base 26 from a zero-based index: 0 gives A, 25 gives Z, and 26 gives AA, since n = 27,
// then 26 % 26 gives 'A' and n = 1, then 0 % 26 gives 'A'.
std::string column_letters(size_t index) {
    std::string out;
    size_t n = index + 1;
    while (n > 0) {
        --n;
        out.insert(out.begin(), char('A' + n % 26));
        n /= 26;
    }
    return out;
}

// A null pointer gives nullopt. Strings come back raw; any other value is its compact JSON with
// outer '"' stripped, so 5 gives "5" and null gives "null".
std::optional<std::string> json_value_to_string(const json::Value* v) {
    if (!v) return std::nullopt;
    if (v->is_string()) return v->as_string();
    std::string s = json::write_compact(*v);
    size_t b = s.find_first_not_of('"');
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of('"');
    return s.substr(b, e - b + 1);
}

std::vector<std::string> json_values_to_strings(const json::Value* v) {
    std::vector<std::string> out;
    if (!v || !v->is_array()) return out;
    // Dereferencing is sound here: a non-null pointer always yields a string.
    for (const auto& e : v->as_array()) out.push_back(*json_value_to_string(&e));
    return out;
}

// Exact byte comparison, first match; headers and name are not trimmed or case-folded.
std::optional<size_t> find_match_column_index(const std::vector<std::string>& headers, std::string_view name) {
    for (size_t i = 0; i < headers.size(); ++i)
        if (headers[i] == name) return i;
    return std::nullopt;
}

// The status is not checked: an answer without a "sheets" array fails with the list message. The
// first tab whose title matches exactly is used, and its sheetId must be a JSON integer.
Result<int64_t> find_sheet_id_by_title(net::HttpClient& client, const std::string& token,
                                       const std::string& spreadsheet_id, const std::string& title) {
    auto res = TRY(client.request("GET", spreadsheet_url(spreadsheet_id) + "?fields=sheets.properties",
                                  {{"Authorization", "Bearer " + token}}));
    auto body = TRY(decode_body(res));
    const json::Value* sheets = body.find("sheets");
    if (!sheets || !sheets->is_array()) return err("시트 목록을 가져오지 못했습니다.");
    for (const auto& s : sheets->as_array()) {
        const json::Value* props = s.find("properties");
        if (!props || !props->is_object()) continue;
        const json::Value* t = props->find("title");
        if (!t || !t->is_string() || t->as_string() != title) continue;
        const json::Value* id = props->find("sheetId");
        if (!id || id->type() != json::Type::Int) return err("sheetId missing");
        return id->as_int();
    }
    return err(fmt::format("시트 '{}' 를 찾을 수 없습니다.", title));
}

// start <= size lets a trailing separator produce a last, empty piece, which is then dropped: " 3
// , ,5," gives ["3","5"].
std::vector<std::string> split_trim_nonempty(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t at = text.find(separator, start);
        std::string piece = trimmed(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (!piece.empty()) out.push_back(std::move(piece));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

Result<std::string> execute_sheets_operation(platform::App& app, const std::string& op_arg,
                                             const std::string& spreadsheet_id, const std::string& sheet,
                                             const std::string& range, const std::string& values,
                                             const std::optional<std::string>& match_column) {
    // The token is obtained before the id is checked, so a missing client configuration is
    // reported even for a blank id.
    auto token = TRY(session_token(app));
    Session s(std::move(token));
    const std::string id = trimmed(spreadsheet_id);
    if (id.empty()) return err("spreadsheetId가 비어 있습니다.");
    // Trimmed and lower-cased, so " Append_Row" selects append_row.
    const std::string op = text::to_lower(trimmed(op_arg));

    if (op == "append_row") {
        // With no range, A:Z of the sheet is the table that the rows are appended after.
        const std::string a1 = build_a1_range(sheet, range.empty() ? std::string("A:Z") : range);
        auto rows = TRY(parse_sheet_rows(values));
        json::Value body = values_body(std::move(rows));
        return answer(s.call("POST",
                             values_url(id, a1) + ":append?valueInputOption=USER_ENTERED&insertDataOption=INSERT_ROWS",
                             &body, "append_row 실패: "));
    }
    if (op == "update_row") return update_row(s, id, sheet, values, match_column.value_or(""));
    if (op == "update_range") {
        const std::string a1 = build_a1_range(sheet, range);
        // With a blank range the A1 text is only the sheet part, which this refuses unless that
        // part itself contains '!'.
        if (trimmed(range).empty() && a1.find('!') == std::string::npos)
            return err("update_range에는 range가 필요합니다 (예: A1:C3).");
        auto rows = TRY(parse_sheet_rows(values));
        json::Value body = values_body(std::move(rows));
        return answer(s.call("PUT", values_url(id, a1) + "?valueInputOption=USER_ENTERED", &body, "update_range 실패: "));
    }
    if (op == "read_range") {
        // With no range, A1:Z100 is read.
        const std::string a1 = build_a1_range(sheet, range.empty() ? std::string("A1:Z100") : range);
        return answer(s.call("GET", values_url(id, a1), nullptr, "read_range 실패: "));
    }
    if (op == "clear_range") {
        const std::string a1 = build_a1_range(sheet, range);
        // Checked after the range is built; the clear request sends an empty JSON object as its
        // body.
        if (trimmed(range).empty()) return err("clear_range에는 range가 필요합니다.");
        json::Value body = json::Value::object();
        return answer(s.call("POST", values_url(id, a1) + ":clear", &body, "clear_range 실패: "));
    }
    if (op == "delete_dimension") return delete_rows(s, id, sheet, values);
    return err(fmt::format(fmt::runtime(kUnknownOp), op));
}

// Lists the tabs as {title, sheetId} pairs in Google's order. Here the id is checked before the
// token is fetched.
Result<std::string> list_tabs(platform::App& app, const std::string& spreadsheet_id) {
    const std::string id = trimmed(spreadsheet_id);
    if (id.empty()) return err("spreadsheetId가 비어 있습니다.");
    auto token = TRY(session_token(app));
    Session session(std::move(token));
    auto body = TRY(session.call("GET", spreadsheet_url(id) + "?fields=sheets.properties(sheetId,title)", nullptr,
                                  "시트 탭 목록 실패: "));
    json::Value out = json::Value::array();
    if (const json::Value* sheets = body.find("sheets"))
        for (const auto& s : sheets->as_array()) {
            const json::Value* props = s.find("properties");
            const json::Value* title = props ? props->find("title") : nullptr;
            const json::Value* sheet_id = props ? props->find("sheetId") : nullptr;
            // Tabs without a string title or an integer sheetId are skipped rather than failing
            // the list.
            if (!title || !title->is_string() || !sheet_id || sheet_id->type() != json::Type::Int) continue;
            out.push(json::Value::object().set("title", *title).set("sheetId", *sheet_id));
        }
    return json::write_compact(out);
}

Result<std::string> list_columns(platform::App& app, const std::string& spreadsheet_id, const std::string& sheet) {
    const std::string id = trimmed(spreadsheet_id);
    if (id.empty()) return err("spreadsheetId가 비어 있습니다.");
    const std::string tab = or_sheet1(sheet);
    auto token = TRY(session_token(app));
    Session session(std::move(token));
    // Reads only row 1 of the tab, the header row.
    auto body = TRY(session.call("GET", values_url(id, build_a1_range(tab, "1:1")), nullptr, "컬럼(헤더) 조회 실패: "));
    json::Value out = json::Value::array();
    const json::Value* rows = body.find("values");
    const json::Value* first = rows && !rows->as_array().empty() ? &rows->as_array()[0] : nullptr;
    if (first && first->is_array()) {
        int64_t index = 0;
        for (const auto& cell : first->as_array()) {
            const std::string letter = column_letters(size_t(index));
            // Non-string cells are shown as their compact JSON, so 42 gives "42".
            std::string header = cell.is_string() ? cell.as_string() : json::write_compact(cell);
            // A blank header is named by its column letter, so a blank third cell gives "(빈 헤더
            // C)".
            if (text::trim(header).empty()) header = fmt::format("(빈 헤더 {})", letter);
            out.push(json::Value::object().set("index", json::Value(index)).set("letter", letter).set("header", header));
            ++index;
        }
    }
    return json::write_compact(out);
}

// One Drive request: spreadsheets not in the trash, most recently modified first, at most 100.
Result<std::string> list_spreadsheets(platform::App& app) {
    auto token = TRY(session_token(app));
    Session session(std::move(token));
    const std::string url = config::google_endpoints().drive + "?q=" +
                            url_escape("mimeType='application/vnd.google-apps.spreadsheet' and trashed=false") +
                            "&fields=files(id,name)&orderBy=modifiedTime%20desc&pageSize=100&spaces=drive";
    auto body = TRY(session.call("GET", url, nullptr, "스프레드시트 목록 실패 (권한 부족이면 Google 재연결): "));
    json::Value out = json::Value::array();
    if (const json::Value* files = body.find("files"))
        for (const auto& f : files->as_array()) {
            const json::Value* fid = f.find("id");
            if (!fid || !fid->is_string()) continue;
            const json::Value* name = f.find("name");
            out.push(json::Value::object().set("id", *fid).set(
                "name", name && name->is_string() ? *name : json::Value("(제목 없음)")));
        }
    return json::write_compact(out);
}

}  // namespace larkspur::google
