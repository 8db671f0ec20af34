// toml_reader.h -- typed access to one parsed TOML file, with errors that name the file and the line
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tools/vnpack/host_files.h"

namespace vnpack {

// One TOML file of a project. Every accessor throws PackError naming the
// file, the line of the offending key or value, and what was expected.
class TomlReader {
public:
    // Parses a file's bytes; a syntax error becomes a PackError with its line.
    TomlReader(const std::vector<uint8_t>& bytes, std::string shownName);

    const toml::table& Root() const { return root_; }
    const std::string& Name() const { return name_; }

    [[noreturn]] void Fail(const toml::node& at, const std::string& what) const;
    [[noreturn]] void Fail(const toml::key& at, const std::string& what) const;
    [[noreturn]] void Fail(const std::string& what) const;  // no line

    // The entries of a table in the order they appear in the file (toml++
    // keeps tables sorted by key, but language entries keep their order).
    static std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(const toml::table& table);

    // Unknown keys are errors: a misspelt key would otherwise be ignored.
    void CheckKeys(const toml::table& table, std::initializer_list<const char*> allowed,
                   const std::string& where) const;

    // `what` names the key in messages, e.g. "'ver'" or "'reg.app.root'".
    std::string String(const toml::node& node, const std::string& what) const;
    bool Bool(const toml::node& node, const std::string& what) const;
    int64_t Integer(const toml::node& node, const std::string& what) const;
    uint32_t Dword(const toml::node& node, const std::string& what) const;  // 0 .. 4294967295
    const toml::table& Table(const toml::node& node, const std::string& what) const;
    const toml::array& Array(const toml::node& node, const std::string& what) const;

    // The node under `key`, or null.
    static const toml::node* Find(const toml::table& table, const char* key);
    // The node under `key`; a missing key is an error.
    const toml::node& Require(const toml::table& table, const char* key, const std::string& where) const;

    static int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }
    static const char* TypeName(const toml::node& node);

private:
    std::string name_;
    toml::table root_;
};

}  // namespace vnpack
