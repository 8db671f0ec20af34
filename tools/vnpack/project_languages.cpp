// project_languages.cpp -- the language files of a project, lang/<code>.toml, turned into the language pack
#include <algorithm>
#include <optional>

#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"

namespace vnpack {

namespace {

struct LanguageOrder {
    bool given = false;
    int64_t position = 0;
    int line = 0;
};

// Codes name files and become the macro #lang#: letters, digits, '-', '_'.
bool IsLanguageCode(const std::string& code) {
    if (code.empty() || code.size() > 16) return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

LanguageOrder LoadLanguageFile(const std::vector<uint8_t>& bytes, const std::string& shown, const std::string& code,
                               DataNode& languageNode) {
    TomlReader t(bytes, shown);
    const toml::table& root = t.Root();
    std::string display = t.String(t.Require(root, "language", shown), "'language'");
    if (display.empty()) t.Fail(*root.get("language"), "'language' must not be empty: the language dialog shows it");
    const toml::node& codeNode = t.Require(root, "code", shown);
    std::string fileCode = t.String(codeNode, "'code'");
    if (fileCode != code)
        t.Fail(codeNode, "'code' is \"" + fileCode + "\" but the file is named for \"" + code +
                             "\"; the two must be equal");
    languageNode.SetWString("language", VN::Utf8ToUtf16(display));
    languageNode.SetWString("ext", VN::Utf8ToUtf16(code));
    languageNode.SetWString("app", u"vnpack");
    uint32_t sections = 0;
    for (auto [key, value] : TomlReader::InFileOrder(root)) {
        std::string name(key->str());
        if (name == "language" || name == "code" || name == "order") continue;
        const toml::table* section = value->as_table();
        if (!section)
            t.Fail(*key, "'" + name + "' is not a section: each section is a table ([" + name +
                             "]) of strings; the only other keys are language, code and order");
        DataNode* node = languageNode.FindChild(name, true);
        for (auto [k, v] : TomlReader::InFileOrder(*section)) {
            std::string entry(k->str());
            node->SetWString(entry, VN::Utf8ToUtf16(t.String(*v, "entry '" + entry + "' of section [" + name + "]")));
        }
        ++sections;
    }
    languageNode.SetValue(DataValue::MakeWord("item_count", DataType::Int, sections));
    LanguageOrder order;
    if (const toml::node* n = root.get("order")) {
        order.given = true;
        order.position = t.Integer(*n, "'order'");
        order.line = TomlReader::LineOf(*n);
    }
    return order;
}

}  // namespace

std::vector<std::string> LoadLanguages(const ProjectFolder& folder, const TomlReader& project,
                                       const toml::node* list, DataNode& pack, int64_t* newest) {
    std::vector<std::string> codes;
    std::vector<int> lines;
    if (list) {
        for (const toml::node& e : project.Array(*list, "[setup] languages")) {
            std::string code = project.String(e, "each entry of [setup] languages");
            if (!IsLanguageCode(code))
                project.Fail(e, "language code \"" + code +
                                    "\" must be letters, digits, '-' or '_' (at most 16), such as \"en\" or \"pt-BR\": "
                                    "it names the file lang/<code>.toml");
            if (std::find(codes.begin(), codes.end(), code) != codes.end())
                project.Fail(e, "language \"" + code + "\" is listed twice in [setup] languages");
            codes.push_back(code);
            lines.push_back(TomlReader::LineOf(e));
        }
    } else if (folder.Look("lang").kind == EntryKind::Folder) {
        for (const FolderEntry& e : folder.List("lang")) {
            const std::string suffix = ".toml";
            if (e.kind != EntryKind::File || e.name.size() <= suffix.size() ||
                e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            std::string code = e.name.substr(0, e.name.size() - suffix.size());
            if (!IsLanguageCode(code))
                throw PackError(folder.Shown("lang/" + e.name), 0,
                                "is not named for a language code (letters, digits, '-' or '_', such as en.toml)");
            codes.push_back(code);
        }
        std::sort(codes.begin(), codes.end());
        lines.assign(codes.size(), 0);
    }
    if (codes.empty())
        project.Fail("the project has no languages: add lang/<code>.toml files (and list them in [setup] languages)");

    std::vector<std::optional<DataNode>> slots(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        std::string file = "lang/" + codes[i] + ".toml";
        std::string shown = folder.Shown(file);
        FolderEntry facts = folder.Look(file);
        if (facts.kind != EntryKind::File)
            throw PackError(project.Name(), lines[i], "language \"" + codes[i] + "\" has no file " + shown);
        DataNode node;
        LanguageOrder order = LoadLanguageFile(folder.Read(file), shown, codes[i], node);
        *newest = std::max(*newest, facts.mtime);
        int64_t position = order.given ? order.position : static_cast<int64_t>(i);
        if (position < 0 || position >= static_cast<int64_t>(codes.size()))
            throw PackError(shown, order.line, "'order' is " + std::to_string(position) + " but there are " +
                                                   std::to_string(codes.size()) + " languages (0 to " +
                                                   std::to_string(codes.size() - 1) + ")");
        if (slots[position])
            throw PackError(shown, order.line, "another language already takes position " +
                                                   std::to_string(position) + " in the pack");
        slots[position] = std::move(node);
    }
    pack.SetWString("app", u"vnpack");
    pack.SetValue(DataValue::MakeWord("lang_count", DataType::Int, static_cast<uint32_t>(codes.size())));
    for (size_t i = 0; i < slots.size(); ++i) {
        DataNode* lang = pack.FindChild("lang_" + std::to_string(i), true);
        std::string name = lang->Name();
        lang->Assign(*slots[i]);
        lang->SetName(name);
    }
    return codes;
}

}  // namespace vnpack
