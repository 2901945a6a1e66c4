// Sheets and Drive: the range, row and value rules, and every operation and lookup against a stand-in
// Google (requests as sent, answers, failure texts).
#include <gtest/gtest.h>

#include "commands/google.h"
#include "commands/google/sheets.h"
#include "commands/google/sign_in.h"
#include "google_fixture.h"

using namespace larkspur;
using namespace larkspur::google;
using namespace larkspur::testing;
using ::fakes::StandInReply;

// Names made only of ASCII letters, digits and underscores, such as Sheet_2 or 2024, stay bare.
// Others, Korean titles included, are wrapped in single quotes with each apostrophe doubled, so
// Bob's list becomes 'Bob''s list'. A blank sheet and range give Sheet1, a blank sheet gives the
// range alone, both parts are trimmed, and a range that already has '!' is taken as given.
TEST(GoogleSheetsRules, RangesRowsLettersAndValues) {
    const std::tuple<const char*, const char*, const char*> ranges[] = {
        {"", "", "Sheet1"},
        {" ", "B2:C3", "B2:C3"},
        {"Data", "A1", "Data!A1"},
        {" Data ", " A1 ", "Data!A1"},
        {"My Sheet", "A1", "'My Sheet'!A1"},
        {"Bob's list", "", "'Bob''s list'"},
        {"Data", "Other!A1", "Other!A1"},
        {"Q1-Data", "A:Z", "'Q1-Data'!A:Z"},
        {"a!b", "", "'a!b'"},
        {"시트1", "1:1", "'시트1'!1:1"},
        {"Sheet_2", "A1", "Sheet_2!A1"},
        {"2024", "A1", "2024!A1"},
    };
    for (const auto& [sheet, range, want] : ranges) EXPECT_EQ(build_a1_range(sheet, range), want) << sheet << "|" << range;

    // Plain text is one comma-separated row with trimmed cells, keeping empty ones. A JSON array
    // of scalars is one row. An array of rows keeps only its array members, so the 3 and the
    // object are dropped. Blank text and [] each become one empty row.
    const std::pair<const char*, const char*> rows[] = {
        {"a, b,,c", R"([["a","b","","c"]])"},
        {"  ", "[[]]"},
        {"[1, \"x\", true]", R"([[1,"x",true]])"},
        {"[[\"a\"], [\"b\"], 3]", R"([["a"],["b"]])"},
        {"[]", "[[]]"},
        {" [[1.5, null], {\"k\": 1}] ", "[[1.5,null]]"},
        {"[\"a;b\"]", R"([["a;b"]])"},
    };
    for (const auto& [text, want] : rows) EXPECT_EQ(json::write_compact(*parse_sheet_rows(text)), want) << text;
    // A parse failure starts with a fixed prefix, which rfind at position 0 checks.
    EXPECT_EQ(parse_sheet_rows("[1,").error().rfind("values JSON 파싱 실패: ", 0), 0u);

    // Indexes are zero-based: 26 is the first two-letter name, AA, and 701 = 26 + 26*26 - 1 is the
    // last, ZZ, before AAA.
    const std::pair<size_t, const char*> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [n, want] : letters) EXPECT_EQ(column_letters(n), want) << n;

    auto parsed = std::get<json::Value>(json::parse(R"(["text", 7, 1.5, true, null, "\"q\"", {"a":"b"}])"));
    // Strings come out bare and other values as compact JSON, so a string holding quotes keeps
    // them and an object becomes its JSON text.
    EXPECT_EQ(json_values_to_strings(&parsed),
              (std::vector<std::string>{"text", "7", "1.5", "true", "null", "\"q\"", "{\"a\":\"b\"}"}));
    EXPECT_EQ(json_value_to_string(nullptr), std::nullopt);
    // A value that is not an array, here the number 7, gives an empty list.
    EXPECT_TRUE(json_values_to_strings(&parsed.as_array()[1]).empty());
    EXPECT_EQ(split_trim_nonempty(" 3, ,1 ,", ','), (std::vector<std::string>{"3", "1"}));
    // Header matching is exact and case-sensitive: Email finds index 2 rather than email at index
    // 1, and name finds no Name.
    EXPECT_EQ(find_match_column_index({"Name", "email", "Email"}, "Email"), 2u);
    EXPECT_EQ(find_match_column_index({"Name"}, "name"), std::nullopt);
}

namespace {

// Each test starts configured and connected; every request is then expected to carry Bearer
// ya29.live.
class GoogleSheets : public GoogleTest {
protected:
    GoogleSheets() {
        configure();
        connect();
    }

    struct Sent {
        std::string method, target, body;
    };
    // Returns the requests made since index before. On the way it checks that each one carries the
    // bearer token and that any request with a body declares JSON.
    std::vector<Sent> sent_since(size_t before) {
        std::vector<Sent> out;
        auto all = google.requests();
        for (size_t i = before; i < all.size(); ++i) {
            EXPECT_EQ(all[i].header("Authorization"), "Bearer ya29.live") << all[i].target;
            if (!all[i].body.empty()) {
                EXPECT_EQ(all[i].header("Content-Type"), "application/json") << all[i].target;
            }
            out.push_back({all[i].method, all[i].target, all[i].body});
        }
        return out;
    }
    // Flattens the Result into one string, prefixing errors with ERR, so rows can compare success
    // and failure the same way.
    std::string run(const std::string& op, const std::string& id, const std::string& sheet, const std::string& range,
                    const std::string& values, std::optional<std::string> match = std::nullopt) {
        auto r = google_sheets_execute(app, op, id, sheet, range, values, match);
        return r.ok() ? *r : "ERR " + r.error();
    }
};

// Path prefix of the values API for the spreadsheet sheet-1.
const std::string kValues = "/v4/spreadsheets/sheet-1/values/";

}  // namespace

// Each row scripts Google's replies, runs one operation, and checks both the answer and the exact
// requests. Spreadsheet ids are trimmed and percent-encoded, and the op is trimmed and matched in
// any case. Google's JSON answers, error bodies included, come back with their keys sorted. A row
// that fails validation sends nothing.
TEST_F(GoogleSheets, EachOperationSendsItsRequestAndAnswersGooglesBody) {
    struct Case {
        const char* name;
        std::string op, id, sheet, range, values;
        std::vector<StandInReply> replies;
        std::vector<std::tuple<std::string, std::string, std::string>> requests;  // method, target, body
        std::string answer;                                                       // or "ERR " + error
    } cases[] = {
        {"append CSV to a quoted sheet", "append_row", " sheet id/1 ", "My Sheet", "", "a, b,,c",
         {StandInReply{200, R"({"updates":{"updatedRows":1,"updatedRange":"'My Sheet'!A5:D5"},"spreadsheetId":"x"})"}},
         {{"POST",
           "/v4/spreadsheets/sheet%20id%2F1/values/%27My%20Sheet%27%21A%3AZ:append"
           "?valueInputOption=USER_ENTERED&insertDataOption=INSERT_ROWS",
           R"({"values":[["a","b","","c"]]})"}},
         R"({"spreadsheetId":"x","updates":{"updatedRange":"'My Sheet'!A5:D5","updatedRows":1}})"},
        {"append JSON with a blank range: the whole sheet", "append_row", "sheet-1", "Data", "  ", R"([[1,"x",true]])",
         {StandInReply{200, "{}"}},
         {{"POST", kValues + "Data:append?valueInputOption=USER_ENTERED&insertDataOption=INSERT_ROWS",
           R"({"values":[[1,"x",true]]})"}},
         "{}"},
        {"update a range, op in any case", " UPDATE_RANGE ", "sheet-1", "Q1-Data", "A1:B2", "[[\"a\",\"b\"],[1,2]]",
         {StandInReply{200, R"({"updatedCells":4})"}},
         {{"PUT", kValues + "%27Q1-Data%27%21A1%3AB2?valueInputOption=USER_ENTERED", R"({"values":[["a","b"],[1,2]]})"}},
         R"({"updatedCells":4})"},
        {"update a range needs one", "update_range", "sheet-1", "Data", " ", "a", {}, {},
         "ERR update_range에는 range가 필요합니다 (예: A1:C3)."},
        {"update a range: a sheet name with ! is a range", "update_range", "sheet-1", "a!b", "", "a",
         {StandInReply{200, "{}"}}, {{"PUT", kValues + "%27a%21b%27?valueInputOption=USER_ENTERED", R"({"values":[["a"]]})"}},
         "{}"},
        {"read with the default range", "read_range", "sheet-1", "Data", "",  "",
         {StandInReply{200, R"({"values":[["a"]],"range":"Data!A1:Z100","majorDimension":"ROWS"})"}},
         {{"GET", kValues + "Data%21A1%3AZ100", ""}},
         R"({"majorDimension":"ROWS","range":"Data!A1:Z100","values":[["a"]]})"},
        {"a refusal carries Google's body", "read_range", "sheet-1", "", "B1", "",
         {StandInReply{403, R"({"error":{"status":"PERMISSION_DENIED","code":403,"message":"insufficient scopes"}})"}},
         {{"GET", kValues + "B1", ""}},
         R"(ERR read_range 실패: {"error":{"code":403,"message":"insufficient scopes","status":"PERMISSION_DENIED"}})"},
        {"clear a range of a sheet with an apostrophe", "clear_range", "sheet-1", "Bob's list", "B:B", "",
         {StandInReply{200, R"({"clearedRange":"'Bob''s list'!B1:B1000"})"}},
         {{"POST", kValues + "%27Bob%27%27s%20list%27%21B%3AB:clear", "{}"}},
         R"({"clearedRange":"'Bob''s list'!B1:B1000"})"},
        {"clearing needs a range", "clear_range", "sheet-1", "Data", "", "", {}, {},
         "ERR clear_range에는 range가 필요합니다."},
        {"unknown op", " Delete ", "sheet-1", "", "", "", {}, {},
         "ERR 알 수 없는 op: delete. 사용: append_row | update_row | update_range | read_range | clear_range | "
         "delete_dimension"},
        {"no spreadsheet", "append_row", "  ", "", "", "", {}, {}, "ERR spreadsheetId가 비어 있습니다."},
        {"broken values", "append_row", "sheet-1", "", "", "[1,", {}, {},
         "ERR values JSON 파싱 실패: EOF while parsing a value at line 1 column 3"},
        {"an answer that is not JSON", "read_range", "sheet-1", "", "A1", "",
         {StandInReply{200, "<html/>", {{"Content-Type", "text/html"}}}}, {{"GET", kValues + "A1", ""}},
         "ERR error decoding response body: expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        // Requests are counted before the call so that only this row's traffic is compared.
        const size_t before = google.requests().size();
        // Replies are queued in the order they will be consumed; rows with none expect no request
        // at all.
        for (const auto& r : c.replies) google.script(r);
        std::string got = run(c.op, c.id, c.sheet, c.range, c.values);
        EXPECT_EQ(got, c.answer) << c.name;
        auto sent = sent_since(before);
        // Asserted so that the loop below never indexes past the requests actually sent.
        ASSERT_EQ(sent.size(), c.requests.size()) << c.name;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].method, std::get<0>(c.requests[i])) << c.name;
            EXPECT_EQ(sent[i].target, std::get<1>(c.requests[i])) << c.name;
            EXPECT_EQ(sent[i].body, std::get<2>(c.requests[i])) << c.name;
        }
    }

    // No answer at all: the client's own text.
    google.script(StandInReply::none());
    // rfind at 0 checks only the prefix, which holds the full request URL.
    EXPECT_EQ(run("read_range", "sheet-1", "", "A1", "").rfind("ERR request to " + google.url(kValues + "A1") + " failed: ", 0), 0u);
}

// update_row reads columns A to ZZ, finds the first data row whose match-column cell equals the
// value exactly, and rewrites that row with values placed by header. Kim's cell has a leading
// space and is skipped, and Lee's row 3 wins over Park's later one. The match column " Email " is
// trimmed. Other has no header and is dropped, and Score 7 is sent as the text "7".
TEST_F(GoogleSheets, UpdateRowRewritesTheFirstRowWhoseKeyMatchesExactly) {
    const std::string table =
        R"({"range":"Sheet1!A1:ZZ1000","values":[["Name","Email","Score"],["Kim"," lee@x.com"],["Lee","lee@x.com","3","extra"],["Park","lee@x.com"]]})";
    google.script(StandInReply{200, table});
    google.script(StandInReply{200, R"({"updatedRows":1})"});
    size_t before = google.requests().size();
    EXPECT_EQ(run("update_row", "sheet-1", " ", "", R"( {"Email":"lee@x.com","Score":7,"Name":"Lee2","Other":1} )", " Email "),
              R"({"updatedRows":1})");
    auto sent = sent_since(before);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "GET " + kValues + "Sheet1%21A%3AZZ");
    // A row longer than the headers keeps its extra cell, and the range covers it.
    EXPECT_EQ(sent[1].method + " " + sent[1].target, "PUT " + kValues + "Sheet1%21A3%3AD3?valueInputOption=USER_ENTERED");
    EXPECT_EQ(sent[1].body, R"({"values":[["Lee2","lee@x.com","7","extra"]]})");

    // A number matches its text; a short row is padded to the headers.
    google.script(StandInReply{200, R"({"values":[["id","name","note"],["7","Kim"]]})"});
    google.script(StandInReply{200, "{}"});
    before = google.requests().size();
    // name is absent from the values, so the read cell Kim is written back. The range is A2:C2
    // because row 2 is the first after the headers.
    EXPECT_EQ(run("update_row", "sheet-1", "People", "", R"({"id":7,"note":"hi"})", "id"), "{}");
    sent = sent_since(before);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].target, kValues + "People%21A2%3AC2?valueInputOption=USER_ENTERED");
    EXPECT_EQ(sent[1].body, R"({"values":[["7","Kim","hi"]]})");

    // read is the reply to the sheet read. The first four rows fail before any read, so nothing is
    // scripted for them.
    struct Case {
        std::string values, match;
        std::optional<StandInReply> read;
        std::string error;
    } errors[] = {
        {R"({"a":1})", " ", std::nullopt, "update_row에는 matchColumn(매칭 컬럼)이 필요합니다."},
        {"[1]", "a", std::nullopt, "update_row values는 JSON 객체여야 합니다: invalid type: sequence, expected a map"},
        {R"({"a":""})", "a", std::nullopt, "매칭 컬럼 'a' 값이 비어 있습니다."},
        {R"({"b":1})", "a", std::nullopt, "매칭 컬럼 'a' 값이 비어 있습니다."},
        {R"({"a":1})", "a", StandInReply{200, R"({"range":"Sheet1!A1:ZZ1000"})"}, "시트가 비어 있습니다."},
        {R"({"a":1})", "a", StandInReply{200, R"({"values":[["x","A"]]})"}, "헤더에서 매칭 컬럼 'a' 를 찾을 수 없습니다."},
        {R"({"a":1})", "a", StandInReply{200, R"({"values":[["a"],["2"],[" 1"]]})"}, "매칭 행을 찾지 못했습니다 (a = 1)."},
        {R"({"a":1})", "a", StandInReply{404, R"({"error":{"code":404}})"}, R"(update_row 읽기 실패: {"error":{"code":404}})"},
    };
    // The last rows show that the header lookup is case-sensitive (A is not a) and that a cell of
    // " 1" does not equal 1.
    for (const auto& e : errors) {
        if (e.read) google.script(*e.read);
        EXPECT_EQ(run("update_row", "sheet-1", "", "", e.values, e.match), "ERR " + e.error) << e.values;
    }
    // Leaving the match column out entirely gives the same text as a blank one.
    EXPECT_EQ(run("update_row", "sheet-1", "", "", R"({"a":1})"), "ERR update_row에는 matchColumn(매칭 컬럼)이 필요합니다.");
}

// The tab list is read first and the tab is found by its trimmed title. A blank name means Sheet1,
// whose sheetId here is 0.
TEST_F(GoogleSheets, DeleteDimensionFindsTheSheetIdByTitle) {
    const std::string sheets =
        R"({"sheets":[{"properties":{"title":7}},{"properties":{"sheetId":0,"title":"Sheet1"}},{"properties":{"sheetId":123,"title":"Data"}},{"properties":{"title":"NoId"}}]})";
    struct Case {
        std::string sheet, values;
        // values is "start,end". A missing start is 1 and a missing end is start plus one, so ""
        // gives 1..2 and " 5" gives 5..6. "x" falls back to 1 while "+4" parses as 4, a negative
        // start is sent as given, and a third number is ignored.
        int64_t start, end, id;
    } cases[] = {
        {" Data ", "3,1", 3, 1, 123},  // sent as given: Google refuses a reversed span
        {"", "", 1, 2, 0},
        {"Data", " 5", 5, 6, 123},
        {"Data", "x, +4", 1, 4, 123},
        {"Data", "-1,2,9", -1, 2, 123},
    };
    for (const auto& c : cases) {
        google.script(StandInReply{200, sheets});
        google.script(StandInReply{200, R"({"replies":[{}],"spreadsheetId":"sheet-1"})"});
        const size_t before = google.requests().size();
        EXPECT_EQ(run("delete_dimension", "sheet-1", c.sheet, "", c.values), R"({"replies":[{}],"spreadsheetId":"sheet-1"})");
        auto sent = sent_since(before);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "GET /v4/spreadsheets/sheet-1?fields=sheets.properties");
        EXPECT_EQ(sent[1].method + " " + sent[1].target, "POST /v4/spreadsheets/sheet-1:batchUpdate");
        // The body's keys are sorted, so endIndex comes before sheetId and startIndex.
        EXPECT_EQ(sent[1].body, R"({"requests":[{"deleteDimension":{"range":{"dimension":"ROWS","endIndex":)" +
                                    std::to_string(c.end) + R"(,"sheetId":)" + std::to_string(c.id) +
                                    R"(,"startIndex":)" + std::to_string(c.start) + "}}}]}")
            << c.values;
    }
    // An unknown title and a refused tab list each give their own text, and the refusal's body is
    // not included.
    const std::pair<StandInReply, std::string> failures[] = {
        {StandInReply{200, sheets}, "시트 'Gone' 를 찾을 수 없습니다."},
        {StandInReply{401, R"({"error":{"code":401}})"}, "시트 목록을 가져오지 못했습니다."},
    };
    for (const auto& [reply, error] : failures) {
        google.script(reply);
        EXPECT_EQ(run("delete_dimension", "sheet-1", "Gone", "", "1,2"), "ERR " + error);
    }
    google.script(StandInReply{200, sheets});
    // A matched tab that has no sheetId fails with its own error.
    EXPECT_EQ(run("delete_dimension", "sheet-1", "NoId", "", ""), "ERR sheetId missing");
    google.script(StandInReply{200, sheets});
    // A refused batchUpdate, unlike a refused listing, carries Google's body.
    google.script(StandInReply{400, R"({"error":{"message":"Invalid requests[0]"}})"});
    EXPECT_EQ(run("delete_dimension", "sheet-1", "Data", "", ""),
              R"(ERR delete_dimension 실패: {"error":{"message":"Invalid requests[0]"}})");
}

// Each row scripts one reply and expects a single GET. Tabs keep Google's order and drop entries
// whose sheetId is missing or not an integer. Columns read row 1, show non-string headers as JSON
// text, and label blank ones with their letter. Spreadsheets drop files without an id, fill in a
// missing name, and keep an empty one.
TEST_F(GoogleSheets, TheEditorsListsOfTabsColumnsAndSpreadsheets) {
    struct Case {
        const char* name;
        std::function<Result<JsonText>()> call;
        StandInReply reply;
        std::string target, answer;
    } cases[] = {
        {"tabs", [&] { return google_sheets_list_tabs(app, " sheet-1 "); },
         StandInReply{200, R"({"sheets":[{"properties":{"sheetId":5,"title":"B"}},{"properties":{"sheetId":0,"title":"A"}},{"properties":{"title":"no id"}},{"properties":{"sheetId":1.5,"title":"C"}},{}]})"},
         "/v4/spreadsheets/sheet-1?fields=sheets.properties(sheetId,title)",
         R"([{"title":"B","sheetId":5},{"title":"A","sheetId":0}])"},
        {"tabs refused", [&] { return google_sheets_list_tabs(app, "sheet-1"); }, StandInReply{404, R"({"error":1})"},
         "/v4/spreadsheets/sheet-1?fields=sheets.properties(sheetId,title)", R"(ERR 시트 탭 목록 실패: {"error":1})"},
        {"columns", [&] { return google_sheets_list_columns(app, "sheet-1", "My Tab"); },
         StandInReply{200, R"({"values":[["Name",3,"  ",{"x":1}]]})"}, kValues + "%27My%20Tab%27%211%3A1",
         R"j([{"index":0,"letter":"A","header":"Name"},{"index":1,"letter":"B","header":"3"},{"index":2,"letter":"C","header":"(빈 헤더 C)"},{"index":3,"letter":"D","header":"{\"x\":1}"}])j"},
        {"columns of an empty sheet", [&] { return google_sheets_list_columns(app, "sheet-1", " "); },
         StandInReply{200, R"({"range":"Sheet1!1:1"})"}, kValues + "Sheet1%211%3A1", "[]"},
        {"columns refused", [&] { return google_sheets_list_columns(app, "sheet-1", "A"); }, StandInReply{400, "{}"},
         kValues + "A%211%3A1", "ERR 컬럼(헤더) 조회 실패: {}"},
        {"spreadsheets", [&] { return google_drive_list_spreadsheets(app); },
         StandInReply{200, R"({"files":[{"id":"1","name":"Budget"},{"id":"2"},{"name":"no id"},{"id":"3","name":""}]})"},
         "/drive/v3/files?q=mimeType%3D%27application%2Fvnd.google-apps.spreadsheet%27%20and%20trashed%3Dfalse"
         "&fields=files(id,name)&orderBy=modifiedTime%20desc&pageSize=100&spaces=drive",
         R"j([{"id":"1","name":"Budget"},{"id":"2","name":"(제목 없음)"},{"id":"3","name":""}])j"},
        {"spreadsheets refused", [&] { return google_drive_list_spreadsheets(app); },
         StandInReply{403, R"({"error":{"message":"Insufficient Permission"}})"},
         "/drive/v3/files?q=mimeType%3D%27application%2Fvnd.google-apps.spreadsheet%27%20and%20trashed%3Dfalse"
         "&fields=files(id,name)&orderBy=modifiedTime%20desc&pageSize=100&spaces=drive",
         R"(ERR 스프레드시트 목록 실패 (권한 부족이면 Google 재연결): {"error":{"message":"Insufficient Permission"}})"},
    };
    for (const auto& c : cases) {
        google.script(c.reply);
        const size_t before = google.requests().size();
        auto got = c.call();
        EXPECT_EQ(got.ok() ? got->text : "ERR " + got.error(), c.answer) << c.name;
        auto sent = sent_since(before);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "GET " + c.target) << c.name;
    }
}

// The stored token expired at 10, so a refresh goes to /token before the read, and the read
// carries the refreshed token.
TEST_F(GoogleSheets, AnExpiredTokenIsRefreshedFirstAndErrorsComeInTheirOrder) {
    connect("ya29.stale", "1//refresh", 10);
    google.script(StandInReply{200, R"({"access_token":"ya29.live","expires_in":3600})"});
    google.script(StandInReply{200, R"({"values":[]})"});
    const size_t before = google.requests().size();
    EXPECT_EQ(run("read_range", "sheet-1", "", "A1", ""), R"({"values":[]})");
    auto all = google.requests();
    ASSERT_EQ(all.size() - before, 2u);
    EXPECT_EQ(all[before].target, "/token");
    EXPECT_EQ(all[before + 1].header("Authorization"), "Bearer ya29.live");

    // Not connected comes before an empty spreadsheet id; for the lists the id comes first.
    std::filesystem::remove(data("google_oauth.json"));
    EXPECT_EQ(run("append_row", "", "", "", ""), "ERR Google 계정이 연결되지 않았습니다.");
    EXPECT_EQ(google_sheets_list_tabs(app, " ").error(), "spreadsheetId가 비어 있습니다.");
    EXPECT_EQ(google_sheets_list_columns(app, "", "x").error(), "spreadsheetId가 비어 있습니다.");
    // The Drive list takes no id, so not connected is its first error.
    EXPECT_EQ(google_drive_list_spreadsheets(app).error(), "Google 계정이 연결되지 않았습니다.");
    // Without the saved client, the missing-client text comes before both the connection check and
    // the empty id.
    std::filesystem::remove(data("google_oauth_config.json"));
    EXPECT_EQ(run("append_row", "", "", "", ""), "ERR " + std::string(kMissingClientText));
    EXPECT_EQ(google_sheets_list_tabs(app, "x").error(), kMissingClientText);
}

// Each pass makes the keyring fail in two ways. Every entry point must then answer with the
// keyring's own text and send no request to Google, while status still answers, showing not
// connected.
TEST_F(GoogleSheets, AKeyringThatFailsIsAnsweredAsItselfNeverAsNoToken) {
    const std::string silent = "the keyring did not answer: it may be locked or waiting for its password";
    const std::string broken = "keyring error: the collection is gone";
    const std::string not_connected = R"({"configured":true,"connected":false,"email":null,"clientIdHint":"client…mple"})";
    // The client saved in the dialog (its secret is asked of the keyring first), or from the environment
    // (then the tokens are).
    for (bool saved_client : {true, false}) {
        // The second pass takes the client id from the environment. Its hint equals the saved
        // client's, so one expected status serves both passes.
        if (!saved_client) {
            std::filesystem::remove(data("google_oauth_config.json"));
            env["GOOGLE_OAUTH_CLIENT_ID"] = "client-1234567890.apps.example";
        }
        for (const std::string& failure : {silent, broken}) {
            secrets->fail_with(failure);
            const size_t before = google.requests().size();
            EXPECT_EQ(run("read_range", "sheet-1", "", "A1", ""), "ERR " + failure);
            EXPECT_EQ(google_sheets_list_tabs(app, "sheet-1").error(), failure);
            EXPECT_EQ(google_drive_list_spreadsheets(app).error(), failure);
            EXPECT_EQ(google.requests().size(), before);  // nothing was asked of Google
            EXPECT_EQ(google_oauth_status(app)->text, not_connected) << saved_client;
        }
    }
    // An older file that holds the tokens itself still serves while the keyring fails.
    write_text(data("google_oauth.json"), R"({"access_token":"ya29.live","refresh_token":"1//r","expires_at":4000000000})");
    google.script(StandInReply{200, R"({"values":[]})"});
    EXPECT_EQ(run("read_range", "sheet-1", "", "A1", ""), R"({"values":[]})");
    // Clears the injected failure once the check is done.
    secrets->fail_with(std::nullopt);
}
