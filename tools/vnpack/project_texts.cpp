// project_texts.cpp -- language files and the skin of a project, turned into their trees
#include <algorithm>

#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project.h"
#include "tools/vnpack/toml_reader.h"

namespace vnpack {

namespace {

VN::WString W(const std::string& s) { return VN::Utf8ToUtf16(s); }

void Newest(int64_t* newest, const fs::path& path) {
    FileFacts facts;
    if (GetFileFacts(path, &facts)) *newest = std::max(*newest, facts.mtime);
}

bool ParseColor(const std::string& text, uint32_t* colorref) {
    if (text.size() != 7 || text[0] != '#') return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        rgb = rgb << 4 | d;
    }
    // COLORREF keeps red in the low byte.
    *colorref = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

bool LooksLikePicture(const std::vector<uint8_t>& b) {
    auto starts = [&](std::initializer_list<uint8_t> sig) {
        return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin());
    };
    return starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) || starts({'B', 'M'}) ||
           starts({0xFF, 0xD8, 0xFF}) || starts({'G', 'I', 'F', '8'});
}

void LoadImages(const TomlReader& t, const toml::table& images, const fs::path& skinDir,
                const std::string& shownDir, DataNode& node, int64_t* newest) {
    for (auto [key, value] : TomlReader::InFileOrder(images)) {
        std::string name(key->str());
        std::string file = t.String(*value, "picture '" + name + "'");
        fs::path path = skinDir / PathFromUtf8(file);
        std::string shown = shownDir + "/" + file;
        FileFacts facts;
        if (!GetFileFacts(path, &facts))
            t.Fail(*value, "picture '" + name + "': file " + shown + " not found");
        std::vector<uint8_t> bytes = ReadWholeFile(path, shown);
        if (!LooksLikePicture(bytes))
            t.Fail(*value, "picture '" + name + "': " + shown +
                               " is not a PNG, BMP, JPEG or GIF picture the setup could show");
        node.SetValue(DataValue::MakeBlob(name, bytes.data(), static_cast<uint32_t>(bytes.size())));
        *newest = std::max(*newest, facts.mtime);
    }
}

void LoadFonts(const TomlReader& t, const toml::table& fonts, DataNode& node) {
    for (auto [key, value] : TomlReader::InFileOrder(fonts)) {
        std::string name(key->str());
        std::string where = "font '" + name + "'";
        const toml::table& desc = t.Table(*value, where);
        t.CheckKeys(desc, {"Name", "Height", "Bold", "Italic", "Underline"}, where);
        DataNode* font = node.FindChild(name, true);
        for (auto [k, v] : TomlReader::InFileOrder(desc)) {
            std::string field(k->str());
            std::string what = "'" + field + "' of " + where;
            if (field == "Name") {
                font->SetWString(field, W(t.String(*v, what)));
            } else if (field == "Height") {
                int64_t h = t.Integer(*v, what);
                if (h < -1000 || h > 1000) t.Fail(*v, what + " must lie between -1000 and 1000");
                font->SetValue(DataValue::MakeWord(field, DataType::Int, static_cast<uint32_t>(h)));
            } else {
                font->SetValue(DataValue::MakeWord(field, DataType::Bool, t.Bool(*v, what) ? 1 : 0));
            }
        }
    }
}

void LoadColors(const TomlReader& t, const toml::table& colors, DataNode& node) {
    for (auto [key, value] : TomlReader::InFileOrder(colors)) {
        std::string name(key->str());
        std::string what = "colour '" + name + "'";
        uint32_t colorref;
        if (!ParseColor(t.String(*value, what), &colorref))
            t.Fail(*value, what + " must be written \"#RRGGBB\" with six hexadecimal digits");
        node.SetValue(DataValue::MakeWord(name, DataType::Color, colorref));
    }
}

}  // namespace

LanguageOrder LoadLanguageFile(const fs::path& path, const std::string& shownName, const std::string& code,
                               DataNode& languageNode, int64_t* newest) {
    TomlReader t(path, shownName);
    Newest(newest, path);
    const toml::table& root = t.Root();
    std::string display = t.String(t.Require(root, "language", shownName), "'language'");
    if (display.empty()) t.Fail(*root.get("language"), "'language' must not be empty: the language dialog shows it");
    const toml::node& codeNode = t.Require(root, "code", shownName);
    std::string fileCode = t.String(codeNode, "'code'");
    if (fileCode != code)
        t.Fail(codeNode, "'code' is \"" + fileCode + "\" but the file is named for \"" + code +
                             "\"; the two must be equal");
    languageNode.SetWString("language", W(display));
    languageNode.SetWString("ext", W(code));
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
            node->SetWString(entry, W(t.String(*v, "entry '" + entry + "' of section [" + name + "]")));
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

void LoadSkin(const fs::path& skinDir, const std::string& shownDir, DataNode& skin, int64_t* newest) {
    // The setup stops reading the skin at the first missing node, so all
    // three are always written, empty or not.
    DataNode* images = skin.FindChild("images", true);
    DataNode* fonts = skin.FindChild("fonts", true);
    DataNode* colors = skin.FindChild("colors", true);
    fs::path file = skinDir / "skin.toml";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    TomlReader t(file, shownDir + "/skin.toml");
    Newest(newest, file);
    t.CheckKeys(t.Root(), {"images", "fonts", "colors"}, "skin.toml");
    if (const toml::node* n = t.Root().get("images"))
        LoadImages(t, t.Table(*n, "'images'"), skinDir, shownDir, *images, newest);
    if (const toml::node* n = t.Root().get("fonts")) LoadFonts(t, t.Table(*n, "'fonts'"), *fonts);
    if (const toml::node* n = t.Root().get("colors")) LoadColors(t, t.Table(*n, "'colors'"), *colors);
}

}  // namespace vnpack
