/*
 * Tests the JSON reader, writer, value description and record decoder. parse returns either a
 * Value or an Error whose with_position appends the line and column. Values keep their number
 * kind, duplicate keys in order, and the begin and end positions of each value. write_compact,
 * write_pretty, format_float and quote write values back out. read_record fills a struct through
 * per-field callbacks from an object or a positional array, and its messages carry a position only
 * when the source is text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "json/decode.h"
#include "json/json.h"

using namespace larkspur::json;

namespace {

// Answers "ok" when the text parses, else the error with its position.
std::string parse_error(std::string_view text) {
    auto r = parse(text);
    if (auto* e = std::get_if<Error>(&r)) return e->with_position();
    return "ok";
}

// Records a failure but returns a null Value so the test goes on.
Value parsed(std::string_view text) {
    auto r = parse(text);
    if (auto* e = std::get_if<Error>(&r)) ADD_FAILURE() << text << ": " << e->with_position();
    return std::get_if<Value>(&r) ? std::get<Value>(r) : Value();
}

}  // namespace

// Lines count from 1, and the column is that of the last character consumed: 0 before any
// character, as in empty input or just after a newline. "[1 2]" fails at column 4, the 2. A number
// cut short at the end, as in "1." or "1e", reports an EOF.
TEST(JsonReader, SyntaxErrorsCarryMessageAndPosition) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[,1]", "expected value at line 1 column 2"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"[] x", "trailing characters at line 1 column 4"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.a", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"[\n  1,\n  x\n]", "expected value at line 3 column 3"},
        {"[\n  1\n", "EOF while parsing a list at line 3 column 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

// Integers that fit in int64 are Int, larger ones up to the uint64 maximum are UInt, and anything
// beyond is Float. "-0" is Float so that its sign survives.
TEST(JsonReader, KeepsLiteralKindsDuplicatesAndPositions) {
    struct Num {
        const char* text;
        Type type;
    } nums[] = {
        {"5", Type::Int},
        {"-5", Type::Int},
        {"9223372036854775807", Type::Int},
        {"9223372036854775808", Type::UInt},
        {"18446744073709551615", Type::UInt},
        {"18446744073709551616", Type::Float},
        {"-9223372036854775808", Type::Int},
        {"-9223372036854775809", Type::Float},
        {"-0", Type::Float},
        {"1.0", Type::Float},
        {"1e3", Type::Float},
        {"1E-2", Type::Float},
    };
    for (const auto& n : nums) EXPECT_EQ(parsed(n.text).type(), n.type) << n.text;
    // Both extremes come back exactly.
    EXPECT_EQ(parsed("-9223372036854775808").as_int(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(parsed("18446744073709551615").as_uint(), std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(std::signbit(parsed("-0").as_double()));
    // Underflow becomes 0.0, while overflow such as 1e400 is an error in the table above.
    EXPECT_EQ(parsed("1e-400").as_double(), 0.0);
    EXPECT_EQ(parsed("0.1").as_double(), 0.1);

    // The escaped surrogate pair becomes a single four-byte UTF-8 sequence.
    Value s = parsed(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
    EXPECT_EQ(s.as_string(), "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");

    // Both "id" entries are kept in order, and find returns the first.
    Value o = parsed("{\"id\": 1,\n \"id\" : [true, null]}");
    ASSERT_EQ(o.as_object().size(), 2u);
    EXPECT_EQ(o.as_object()[1].first, "id");
    EXPECT_EQ(o.find("id")->as_int(), 1);
    EXPECT_EQ(o.as_object()[1].key_end.line, 2u);
    EXPECT_EQ(o.as_object()[1].key_end.column, 5u);
    const Value& arr = o.as_object()[1].second;
    EXPECT_EQ(arr.begin.line, 2u);
    EXPECT_EQ(arr.begin.column, 9u);
    EXPECT_EQ(arr.end.column, 20u);
    EXPECT_EQ(arr.as_array()[1].begin.column, 16u);
    EXPECT_EQ(arr.as_array()[1].end.column, 19u);
    EXPECT_EQ(o.begin.line, 1u);
    EXPECT_EQ(o.begin.column, 1u);
    EXPECT_EQ(o.end.line, 2u);
    EXPECT_EQ(o.end.column, 21u);
}

// Each object level opens with {"a": (5 characters), so the 129th opener starts at column 128 × 5
// + 1 = 641.
TEST(JsonReader, NestingLimitIs128Levels) {
    auto nest = [](int depth, const char* open, const char* close, const char* inner) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += inner;
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    EXPECT_EQ(parse_error(nest(128, "[", "]", "")), "ok");
    EXPECT_EQ(parse_error(nest(129, "[", "]", "")), "recursion limit exceeded at line 1 column 129");
    EXPECT_EQ(parse_error(nest(128, "{\"a\":", "}", "1")), "ok");
    EXPECT_EQ(parse_error(nest(129, "{\"a\":", "}", "1")), "recursion limit exceeded at line 1 column 641");
    // Far deeper than any stack would take without the limit.
    EXPECT_EQ(parse_error(std::string(100000, '[')), "recursion limit exceeded at line 1 column 129");
}

// Suite files named y... must parse and n... must fail, and other files may do either. Each
// accepted y file must also survive write_compact, parse, write_compact unchanged.
TEST(JsonReader, TestSuiteFiles) {
    namespace fs = std::filesystem;
    // The public suite sits beside the repository where it is checked out (CI has it); a bare clone
    // runs the tables above and says so here.
    fs::path dir = fs::path(LARKSPUR_SHARED_DIR) / "testdata/json-test-suite/test_parsing";
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "no JSON test suite beside the repository (" << dir.string() << ")";
    }
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        auto r = parse(ss.str());
        bool ok = std::holds_alternative<Value>(r);
        if (name[0] == 'y') {
            EXPECT_TRUE(ok) << name << ": " << std::get<Error>(r).with_position();
        } else if (name[0] == 'n') {
            EXPECT_FALSE(ok) << name;
        }
        if (ok && name[0] == 'y') {
            // What we write reads back to the same text.
            std::string once = write_compact(std::get<Value>(r));
            auto again = parse(once);
            ASSERT_TRUE(std::holds_alternative<Value>(again)) << name;
            EXPECT_EQ(write_compact(std::get<Value>(again)), once) << name;
        }
        ++seen;
    }
    // Guards against a directory that exists but holds few or no cases.
    EXPECT_GT(seen, 300);
}

// Whole numbers keep ".0". Decimal notation runs from 1e-5 up to below 1e16, with the exponent
// form outside that range. Digits are the shortest that read back the same double, and NaN and
// infinity are written as null.
TEST(JsonWriter, FloatForms) {
    struct Case {
        double d;
        const char* text;
    } cases[] = {
        {80, "80.0"},
        {0.5, "0.5"},
        {1e21, "1e21"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-0.0, "-0.0"},
        {0, "0.0"},
        {10, "10.0"},
        {-12.25, "-12.25"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.2345678901234567e16, "1.2345678901234568e16"},
        {0.00001, "0.00001"},
        {0.000001234, "1.234e-6"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_float(c.d), c.text) << c.text;
}

TEST(JsonWriter, EscapesOnlyWhatItMust) {
    EXPECT_EQ(quote("a\"b\\c\n\r\t\b\f\x01\x1f/\xc3\xa9\x7f\xea\xb0\x80"),
              "\"a\\\"b\\\\c\\n\\r\\t\\b\\f\\u0001\\u001f/\xc3\xa9\x7f\xea\xb0\x80\"");
    // The explicit length keeps the NUL in the string.
    EXPECT_EQ(quote(std::string("\0", 1)), "\"\\u0000\"");
}

// Objects keep insertion order, and set and push chain. Compact output has no spaces, pretty
// output indents by two with ": ", and empty containers stay [] and {}.
TEST(JsonWriter, CompactAndPretty) {
    Value v = Value::object();
    v.set("s", "x").set("n", nullptr).set("i", int64_t(-3)).set("u", uint64_t(18446744073709551615u));
    v.set("f", 80.0).set("b", false).set("e", Value::array()).set("o", Value::object());
    Value list = Value::array();
    list.push(Value(1)).push(Value::object().set("k", Value::array().push(true)));
    v.set("l", list);
    EXPECT_EQ(write_compact(v),
              R"({"s":"x","n":null,"i":-3,"u":18446744073709551615,"f":80.0,"b":false,"e":[],"o":{},)"
              R"("l":[1,{"k":[true]}]})");
    EXPECT_EQ(write_pretty(v),
              "{\n"
              "  \"s\": \"x\",\n"
              "  \"n\": null,\n"
              "  \"i\": -3,\n"
              "  \"u\": 18446744073709551615,\n"
              "  \"f\": 80.0,\n"
              "  \"b\": false,\n"
              "  \"e\": [],\n"
              "  \"o\": {},\n"
              "  \"l\": [\n"
              "    1,\n"
              "    {\n"
              "      \"k\": [\n"
              "        true\n"
              "      ]\n"
              "    }\n"
              "  ]\n"
              "}");
    EXPECT_EQ(write_pretty(Value::array()), "[]");

    // Values copy deeply; pushing or setting on null makes an array or an object.
    Value copy = v;
    copy.as_object()[0].second.as_string() = "changed";
    EXPECT_EQ(v.find("s")->as_string(), "x");
    Value built;
    built.push(1).push("two");
    EXPECT_EQ(write_compact(built), R"([1,"two"])");
    Value keyed;
    keyed.set("a", built);
    EXPECT_EQ(write_compact(keyed), R"({"a":[1,"two"]})");
    Value nested = parsed(R"([{"k":[1,2]}])");
    // Moving a child into its own parent must leave the child's contents intact.
    nested = std::move(nested.as_array()[0]);  // a value replaced by one of its own parts
    EXPECT_EQ(write_compact(nested), R"({"k":[1,2]})");
    // Asking for the wrong kind answers an empty value rather than failing.
    EXPECT_EQ(Value(5).as_string(), "");
    EXPECT_TRUE(Value("s").as_array().empty());
}

TEST(JsonDescribe, ValueDescriptions) {
    struct Case {
        const char* text;
        const char* description;
    } cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"10.0", "floating point `10.0`"},
        {"1e3", "floating point `1000.0`"},
        {"1e21", "floating point `1e21`"},
        {"-0", "floating point `-0.0`"},
        {"\"x\"", "string \"x\""},
        {R"("a\"b\n\u0001")", "string \"a\\\"b\\n\\u{1}\""},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_unexpected(parsed(c.text)), c.description) << c.text;
}

namespace {

struct Sample {
    std::string name;
    std::optional<std::string> note;
    std::vector<std::string> tags;
    int64_t stamp = 0;
    double x = 0;
};

// Required fields must appear; Optional ones may be absent or null through read_nullable;
// Defaulted ones keep the struct's initial value when absent. The list order is also the element
// order of the array form.
Fail decode_sample(const Value& v, Sample& s, Source src) {
    return read_record(v, "struct Sample", src,
                       {
                           {"name", Field::Required, [&](const Value& f) { return read_string(f, s.name); }},
                           {"note", Field::Optional,
                            [&](const Value& f) {
                                return read_nullable(f, s.note,
                                                     [](const Value& g, std::string& o) { return read_string(g, o); });
                            }},
                           {"tags", Field::Defaulted, [&](const Value& f) { return read_string_list(f, s.tags); }},
                           {"stamp", Field::Required, [&](const Value& f) { return read_i64(f, s.stamp); }},
                           {"x", Field::Defaulted, [&](const Value& f) { return read_f64(f, s.x); }},
                       });
}

// A text source reports the position, while an argument source gives the bare message.
std::string decode_error(std::string_view text, Source src) {
    Sample s;
    Value v = parsed(text);
    Fail f = decode_sample(v, s, src);
    if (!f) return "ok";
    return src == Source::Text ? f->with_position() : f->message;
}

}  // namespace

// Unknown fields are ignored however deep, while a repeated known field fails. 9223372036854775808
// parses as UInt, so it is an invalid value rather than an invalid type for i64. Four or five
// array elements decode, and two or one do not. Six elements read from text fail as trailing
// characters, but as an argument they fail as an invalid length.
TEST(JsonDecode, RecordFormsAndMessages) {
    struct Case {
        const char* text;
        const char* in_text;
        const char* as_argument;
    } cases[] = {
        {R"({"name":"a","stamp":1})", "ok", "ok"},
        {R"({"name":"a","stamp":1,"extra":{"deep":[1,2]},"note":null})", "ok", "ok"},
        {R"({"stamp":1})", "missing field `name` at line 1 column 11", "missing field `name`"},
        {R"({"name":"a","stamp":1,"name":"b"})", "duplicate field `name` at line 1 column 28",
         "duplicate field `name`"},
        {R"({"name":null,"stamp":1})", "invalid type: null, expected a string at line 1 column 12",
         "invalid type: null, expected a string"},
        {R"({"name":"a","stamp":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 23",
         "invalid type: floating point `1.0`, expected i64"},
        {R"({"name":"a","stamp":1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 23",
         "invalid type: floating point `1000.0`, expected i64"},
        {R"({"name":"a","stamp":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"name":"a","stamp":1,"tags":["t",1]})",
         "invalid type: integer `1`, expected a string at line 1 column 35",
         "invalid type: integer `1`, expected a string"},
        {R"({"name":"a","stamp":1,"tags":{}})", "invalid type: map, expected a sequence at line 1 column 30",
         "invalid type: map, expected a sequence"},
        {R"("s")", "invalid type: string \"s\", expected struct Sample at line 1 column 3",
         "invalid type: string \"s\", expected struct Sample"},
        {R"(["a", null, [], 5])", "ok", "ok"},
        {R"(["a", null, [], 5, 1.5])", "ok", "ok"},
        {R"(["a", null])", "invalid length 2, expected struct Sample with 5 elements at line 1 column 11",
         "invalid length 2, expected struct Sample with 5 elements"},
        {R"(["a"])", "invalid length 1, expected struct Sample with 5 elements at line 1 column 5",
         "invalid length 1, expected struct Sample with 5 elements"},
        {R"(["a", null, [], 5, 1, 2])", "trailing characters at line 1 column 23",
         "invalid length 6, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_error(c.text, Source::Text), c.in_text) << c.text;
        EXPECT_EQ(decode_error(c.text, Source::Argument), c.as_argument) << c.text;
    }

    Sample s;
    // A Fail is false on success. The integer 10 is accepted for the f64 field.
    ASSERT_FALSE(decode_sample(parsed(R"({"name":"a","stamp":-4,"x":10,"note":"n","tags":["p"]})"), s, Source::Text));
    EXPECT_EQ(s.stamp, -4);
    EXPECT_EQ(s.x, 10.0);
    EXPECT_EQ(s.note, "n");
    EXPECT_EQ(s.tags, std::vector<std::string>{"p"});

    int32_t i = 0;
    // 3000000000 is out of range for i32, a float is the wrong type, and the i32 minimum is read
    // exactly.
    EXPECT_EQ(read_i32(parsed("3000000000"), i)->message, "invalid value: integer `3000000000`, expected i32");
    EXPECT_EQ(read_i32(parsed("10.0"), i)->message, "invalid type: floating point `10.0`, expected i32");
    EXPECT_FALSE(read_i32(parsed("-2147483648"), i));
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
}
