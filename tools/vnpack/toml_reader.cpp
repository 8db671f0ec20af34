// toml_reader.cpp -- typed access to one parsed TOML file, with errors that name the file and the line
#include "tools/vnpack/toml_reader.h"

#include <algorithm>

#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/toml_guard.h"

namespace vnpack {

TomlReader::TomlReader(const std::vector<uint8_t>& bytes, std::string shownName) : name_(std::move(shownName)) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // What toml++ would assert on, or read into undefined behaviour, is
    // refused before it parses; the statements before it are parsed alone
    // first, so an earlier mistake is still the one reported.
    const TomlHazard hazard = FindTomlHazard(text);
    if (hazard.problem) text = text.substr(0, hazard.statementStart);
    try {
        root_ = toml::parse(text, name_);
    } catch (const toml::parse_error& e) {
        throw PackError(name_, static_cast<int>(e.source().begin.line),
                        "TOML syntax error: " + std::string(e.description()));
    }
    if (hazard.problem) throw PackError(name_, hazard.line, std::string("TOML syntax error: ") + hazard.problem);
}

void TomlReader::Fail(const toml::node& at, const std::string& what) const {
    throw PackError(name_, LineOf(at), what);
}

void TomlReader::Fail(const toml::key& at, const std::string& what) const {
    throw PackError(name_, static_cast<int>(at.source().begin.line), what);
}

void TomlReader::Fail(const std::string& what) const { throw PackError(name_, 0, what); }

std::vector<std::pair<const toml::key*, const toml::node*>> TomlReader::InFileOrder(const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto it = table.begin(); it != table.end(); ++it) entries.emplace_back(&it->first, &it->second);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const toml::source_position& pa = a.first->source().begin;
        const toml::source_position& pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return entries;
}

void TomlReader::CheckKeys(const toml::table& table, std::initializer_list<const char*> allowed,
                           const std::string& where) const {
    for (auto&& [key, node] : table) {
        std::string k(key.str());
        bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; });
        if (known) continue;
        std::string hint;
        for (const char* a : allowed)
            if (Lower(a) == Lower(k)) hint = " (did you mean '" + std::string(a) + "'? keys are case-sensitive)";
        if (hint.empty()) {
            hint = "; known keys:";
            for (const char* a : allowed) hint += std::string(" ") + a;
        }
        Fail(key, "unknown key '" + k + "' in " + where + hint);
    }
}

const char* TomlReader::TypeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a floating-point number";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time";
        case toml::node_type::date_time: return "a date-time";
        default: return "nothing";
    }
}

std::string TomlReader::String(const toml::node& node, const std::string& what) const {
    if (const toml::value<std::string>* v = node.as_string()) return v->get();
    Fail(node, what + " must be a string (text in quotes), not " + TypeName(node));
}

bool TomlReader::Bool(const toml::node& node, const std::string& what) const {
    if (const toml::value<bool>* v = node.as_boolean()) return v->get();
    Fail(node, what + " must be a boolean (true or false), not " + TypeName(node));
}

int64_t TomlReader::Integer(const toml::node& node, const std::string& what) const {
    if (const toml::value<int64_t>* v = node.as_integer()) return v->get();
    Fail(node, what + " must be an integer, not " + TypeName(node));
}

uint32_t TomlReader::Dword(const toml::node& node, const std::string& what) const {
    int64_t v = Integer(node, what);
    if (v < 0 || v > 0xFFFFFFFFll) Fail(node, what + " must lie between 0 and 4294967295");
    return static_cast<uint32_t>(v);
}

const toml::table& TomlReader::Table(const toml::node& node, const std::string& what) const {
    if (const toml::table* t = node.as_table()) return *t;
    Fail(node, what + " must be a table, not " + TypeName(node));
}

const toml::array& TomlReader::Array(const toml::node& node, const std::string& what) const {
    if (const toml::array* a = node.as_array()) return *a;
    Fail(node, what + " must be an array, not " + TypeName(node));
}

const toml::node* TomlReader::Find(const toml::table& table, const char* key) {
    return table.get(key);
}

const toml::node& TomlReader::Require(const toml::table& table, const char* key, const std::string& where) const {
    if (const toml::node* n = table.get(key)) return *n;
    int line = &table == &root_ ? 0 : LineOf(table);
    throw PackError(name_, line, "missing required key '" + std::string(key) + "' in " + where);
}

}  // namespace vnpack
