#include "types/workflow.h"

#include <array>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/decode.h"
#include "json/json.h"
#include "json/scanner.h"
#include "json/stream_writer.h"

namespace larkspur {

using json::Fail;
using json::Field;
using json::Source;
using json::Value;

std::string default_hotkey_scope() { return "app"; }

namespace {

// One field of a record: its key, whether it may be left out, and the member that holds it. Each record
// has one table of these, in key order; the readers and the writer below all go by it.
template <class R, class M>
struct FieldOf {
    std::string_view name;
    Field::Kind kind;
    M R::*member;
};

template <class R, class M>
constexpr FieldOf<R, M> field(std::string_view name, M R::*member, Field::Kind kind = Field::Required) {
    return {name, kind, member};
}

template <class R>
struct Table;

template <>
struct Table<WorkflowNodePosition> {
    using R = WorkflowNodePosition;
    static constexpr std::string_view expecting = "struct WorkflowNodePosition";
    static constexpr auto fields = std::tuple(field("x", &R::x), field("y", &R::y));
};

template <>
struct Table<SavedWorkflowBlock> {
    using R = SavedWorkflowBlock;
    static constexpr std::string_view expecting = "struct SavedWorkflowBlock";
    static constexpr auto fields = std::tuple(field("id", &R::id), field("type", &R::type), field("title", &R::title),
                                              field("value", &R::value),
                                              field("position", &R::position, Field::Defaulted));
};

template <>
struct Table<WorkflowEdge> {
    using R = WorkflowEdge;
    static constexpr std::string_view expecting = "struct WorkflowEdge";
    static constexpr auto fields = std::tuple(field("id", &R::id), field("source", &R::source),
                                              field("target", &R::target),
                                              field("sourceHandle", &R::sourceHandle, Field::Defaulted),
                                              field("targetHandle", &R::targetHandle, Field::Defaulted));
};

template <>
struct Table<WorkflowSchedule> {
    using R = WorkflowSchedule;
    static constexpr std::string_view expecting = "struct WorkflowSchedule";
    static constexpr auto fields = std::tuple(field("enabled", &R::enabled), field("cron", &R::cron));
};

template <>
struct Table<WorkflowHotkey> {
    using R = WorkflowHotkey;
    static constexpr std::string_view expecting = "struct WorkflowHotkey";
    static constexpr auto fields =
        std::tuple(field("enabled", &R::enabled, Field::Defaulted), field("modifiers", &R::modifiers, Field::Defaulted),
                   field("key", &R::key, Field::Defaulted), field("code", &R::code, Field::Defaulted),
                   field("scope", &R::scope, Field::Defaulted), field("appName", &R::appName, Field::Defaulted));
};

template <>
struct Table<SavedWorkflow> {
    using R = SavedWorkflow;
    static constexpr std::string_view expecting = "struct SavedWorkflow";
    // "schedule" may be left out of the object form only; the array form needs it
    static constexpr auto fields =
        std::tuple(field("id", &R::id), field("name", &R::name), field("blocks", &R::blocks),
                   field("edges", &R::edges, Field::Defaulted), field("schedule", &R::schedule, Field::Optional),
                   field("hotkey", &R::hotkey, Field::Defaulted), field("updatedAt", &R::updatedAt));
};

template <>
struct Table<AutomationBlock> {
    using R = AutomationBlock;
    static constexpr std::string_view expecting = "struct AutomationBlock";
    static constexpr auto fields =
        std::tuple(field("id", &R::id), field("type", &R::type), field("title", &R::title), field("value", &R::value));
};

template <>
struct Table<WorkflowFiredPayload> {
    using R = WorkflowFiredPayload;
    static constexpr auto fields = std::tuple(field("workflowId", &R::workflowId), field("name", &R::name));
};

template <class R>
constexpr size_t kFieldCount = std::tuple_size_v<std::remove_const_t<decltype(Table<R>::fields)>>;

template <class R>
constexpr auto kNames = std::apply(
    [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; }, Table<R>::fields);

// The fields the object form cannot do without, one bit each.
template <class R>
constexpr unsigned kRequired = std::apply(
    [](const auto&... f) {
        unsigned mask = 0, bit = 1;
        ((mask |= f.kind == Field::Required ? bit : 0, bit <<= 1), ...);
        return mask;
    },
    Table<R>::fields);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// From a document value: the command arguments, and the file when the fast reader below gives up (for the
// message).
template <class T>
Fail decode(const Value& v, T& out, Source src);

template <class R>
Fail decode_record(const Value& v, R& r, Source src) {
    return std::apply(
        [&](const auto&... f) {
            return json::read_record(
                v, Table<R>::expecting, src,
                {Field{f.name, f.kind, [&r, &f, src](const Value& x) { return decode(x, r.*f.member, src); }}...});
        },
        Table<R>::fields);
}

template <class T>
Fail decode(const Value& v, T& out, Source src) {
    if constexpr (std::is_same_v<T, std::string>) return json::read_string(v, out);
    else if constexpr (std::is_same_v<T, bool>) return json::read_bool(v, out);
    else if constexpr (std::is_same_v<T, int64_t>) return json::read_i64(v, out);
    else if constexpr (std::is_same_v<T, double>) return json::read_f64(v, out);
    else if constexpr (IsOptional<T>::value)
        return json::read_nullable(v, out, [src](const Value& x, auto& t) { return decode(x, t, src); });
    else if constexpr (IsList<T>::value)
        return json::read_list(v, out, [src](const Value& x, auto& t) { return decode(x, t, src); });
    else return decode_record(v, out, src);
}

}  // namespace

Result<std::vector<SavedWorkflow>> decode_workflow_list(const Value& v) {
    std::vector<SavedWorkflow> list;
    if (Fail f = decode(v, list, Source::Argument)) return err(f->message);
    return list;
}

Result<AutomationBlock> decode_automation_block(const Value& v) {
    AutomationBlock b;
    if (Fail f = decode(v, b, Source::Argument)) return err(f->message);
    return b;
}

namespace {
namespace fast {

// workflows.json as we write it, read straight into the records. Whatever this path does not take (a
// fault, a record in its array form, anything it cannot be sure of) goes to the readers above, which take
// the same texts to the same records and give the messages.
using json::Scanner;
using Step = Scanner::Step;

// Reads the members of one record in its object form; `field(i)` reads the value of names[i]. Unknown
// keys are skipped; a repeated or missing required field sends the text to the full reader.
template <size_t N, class F>
bool record(Scanner& s, std::string& key, const std::array<std::string_view, N>& names, unsigned required, F&& field) {
    static_assert(N <= 32);
    if (!s.begin_object()) return false;
    unsigned seen = 0;
    for (bool first = true;;) {
        Step step = s.member(first, key);
        if (step == Step::Fail) return false;
        if (step == Step::End) break;
        size_t i = 0;
        while (i < N && names[i] != key) ++i;
        if (i == N) {
            if (!s.skip()) return false;
            continue;
        }
        if (seen & (1u << i)) return false;
        seen |= 1u << i;
        if (!field(i)) return false;
    }
    return (seen & required) == required;
}

template <class T, class F>
bool list(Scanner& s, std::vector<T>& out, F&& item) {
    if (!s.begin_array()) return false;
    out.clear();
    for (bool first = true;;) {
        Step step = s.element(first);
        if (step == Step::Fail) return false;
        if (step == Step::End) return true;
        out.emplace_back();
        if (!item(out.back())) return false;
    }
}

template <class T>
bool scan(Scanner& s, std::string& key, T& out);

// The value of field i of r.
template <class R, size_t... I>
bool scan_field(Scanner& s, std::string& key, R& r, size_t i, std::index_sequence<I...>) {
    bool ok = false;
    (void)((i == I && (ok = scan(s, key, r.*std::get<I>(Table<R>::fields).member), true)) || ...);
    return ok;
}

template <class R>
bool scan_record(Scanner& s, std::string& key, R& r) {
    return record(s, key, kNames<R>, kRequired<R>,
                  [&](size_t i) { return scan_field(s, key, r, i, std::make_index_sequence<kFieldCount<R>>{}); });
}

template <class T>
bool scan(Scanner& s, std::string& key, T& out) {
    if constexpr (std::is_same_v<T, std::string>) return s.string(out);
    else if constexpr (std::is_same_v<T, bool>) return s.boolean(out);
    else if constexpr (std::is_same_v<T, int64_t>) return s.integer(out);
    else if constexpr (std::is_same_v<T, double>) return s.number(out);
    else if constexpr (IsOptional<T>::value) {
        if (s.null()) {
            out.reset();
            return true;
        }
        typename T::value_type v;
        if (!scan(s, key, v)) return false;
        out = std::move(v);
        return true;
    } else if constexpr (IsList<T>::value) {
        return list(s, out, [&](typename T::value_type& item) { return scan(s, key, item); });
    } else {
        return scan_record(s, key, out);
    }
}

bool workflow_list(std::string_view text, std::vector<SavedWorkflow>& out) {
    Scanner s(text);
    std::string key;
    return scan(s, key, out) && s.at_end();
}

}  // namespace fast
}  // namespace

Result<std::vector<SavedWorkflow>> parse_workflow_list(std::string_view text) {
    {
        std::vector<SavedWorkflow> list;
        if (fast::workflow_list(text, list)) return list;
    }
    std::vector<SavedWorkflow> list;
    Fail f = json::read_list_text(text, [&](const Value& item) {
        SavedWorkflow w;
        if (Fail g = decode(item, w, Source::Text)) return g;
        list.push_back(std::move(w));
        return Fail{};
    });
    if (f) return err(f->with_position());
    return list;
}

Result<std::vector<SavedWorkflow>> decode_workflow_list_text(std::string_view text) {
    {
        std::vector<SavedWorkflow> list;
        if (fast::workflow_list(text, list)) return list;
    }
    auto doc = json::parse(text);
    if (auto* e = std::get_if<json::Error>(&doc)) return err(e->message);
    return decode_workflow_list(std::get<json::Value>(doc));
}

namespace {

// Written straight from the records: the same text as the document writer gives for the records as
// values, every key in table order, absent optionals as null.
template <class T>
void put(json::StreamWriter& w, const T& v) {
    if constexpr (std::is_same_v<T, std::string>) w.string(v);
    else if constexpr (std::is_same_v<T, bool>) w.boolean(v);
    else if constexpr (std::is_same_v<T, int64_t>) w.integer(v);
    else if constexpr (std::is_same_v<T, double>) w.number(v);
    else if constexpr (IsOptional<T>::value) {
        if (v) put(w, *v);
        else w.null();
    } else if constexpr (IsList<T>::value) {
        w.begin_array();
        for (const auto& item : v) put(w, item);
        w.end_array();
    } else {
        w.begin_object();
        std::apply([&](const auto&... f) { ((w.key(f.name), put(w, v.*f.member)), ...); }, Table<T>::fields);
        w.end_object();
    }
}

// Hands the text over in pieces of about `piece` bytes; stops when the sink answers false.
void write_list(const std::vector<SavedWorkflow>& list, bool pretty, size_t piece,
                const std::function<bool(std::string_view)>& sink) {
    std::string buf;
    buf.reserve(piece + piece / 4);
    json::StreamWriter w(pretty, buf);
    w.begin_array();
    for (const auto& wf : list) {
        put(w, wf);
        if (buf.size() >= piece) {
            if (!sink(buf)) return;
            buf.clear();
        }
    }
    w.end_array();
    sink(buf);
}

template <class T>
std::string write(const T& value, bool pretty) {
    std::string out;
    json::StreamWriter w(pretty, out);
    put(w, value);
    return out;
}

}  // namespace

std::string write_workflow_list_pretty(const std::vector<SavedWorkflow>& list) { return write(list, true); }

void write_workflow_list_pretty(const std::vector<SavedWorkflow>& list, const std::function<bool(std::string_view)>& sink) {
    // pieces that stay in the caches and never call for fresh memory, however long the list
    write_list(list, true, size_t(1) << 20, sink);
}

std::string write_workflow_list_compact(const std::vector<SavedWorkflow>& list) { return write(list, false); }

std::string write_fired_payload_compact(const WorkflowFiredPayload& payload) { return write(payload, false); }

}  // namespace larkspur
