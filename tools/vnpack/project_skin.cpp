// project_skin.cpp -- the wizard's skin of a project, skin/skin.toml with its pictures, turned into its tree
#include <algorithm>

#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"

namespace vnpack {

namespace {

VN::WString W(const std::string& s) { return VN::Utf8ToUtf16(s); }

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

void LoadImages(const ProjectFolder& folder, const TomlReader& t, const toml::table& images, DataNode& node,
                int64_t* newest) {
    for (auto [key, value] : TomlReader::InFileOrder(images)) {
        std::string name(key->str());
        std::string file = t.String(*value, "picture '" + name + "'");
        std::string path, problem;
        if (!NormalizeProjectPath("skin/" + file, &path, &problem))
            t.Fail(*value, "picture '" + name + "': the path \"" + file + "\" " + problem);
        std::string shown = folder.Shown(path);
        FolderEntry facts = folder.Look(path);
        if (facts.kind != EntryKind::File) t.Fail(*value, "picture '" + name + "': file " + shown + " not found");
        std::vector<uint8_t> bytes = folder.Read(path);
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

void LoadSkin(const ProjectFolder& folder, DataNode& skin, int64_t* newest) {
    // The setup stops reading the skin at the first missing node, so all
    // three are always written, empty or not.
    DataNode* images = skin.FindChild("images", true);
    DataNode* fonts = skin.FindChild("fonts", true);
    DataNode* colors = skin.FindChild("colors", true);
    const std::string file = "skin/skin.toml";
    FolderEntry facts = folder.Look(file);
    if (facts.kind == EntryKind::Missing) return;
    TomlReader t(folder.Read(file), folder.Shown(file));
    *newest = std::max(*newest, facts.mtime);
    t.CheckKeys(t.Root(), {"images", "fonts", "colors"}, "skin.toml");
    if (const toml::node* n = t.Root().get("images"))
        LoadImages(folder, t, t.Table(*n, "'images'"), *images, newest);
    if (const toml::node* n = t.Root().get("fonts")) LoadFonts(t, t.Table(*n, "'fonts'"), *fonts);
    if (const toml::node* n = t.Root().get("colors")) LoadColors(t, t.Table(*n, "'colors'"), *colors);
}

}  // namespace vnpack
