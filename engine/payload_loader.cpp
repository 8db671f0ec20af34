// payload_loader.cpp -- the three trees from the payload archive, or from loose files
#include "engine/payload_loader.h"

namespace {

std::unique_ptr<DataNode> LoadLooseTree(const VN::WString& path) {
    auto tree = std::make_unique<DataNode>();
    if (!tree->LoadFile(path)) return nullptr;
    return tree;
}

}  // namespace

PayloadTrees LoadPayload(SetupState& state, const VN::WString& executablePath,
                         const std::function<VN::WString(const VN::WString&)>& looseFilePath) {
    PayloadTrees trees;
    state.settings.Clear();
    state.executable.Open(executablePath, true);
    if (state.executable.IsOpen() && state.archive.Open(state.executable.GetHandle())) {
        trees.fromArchive = true;
        trees.language = state.archive.LoadTree(u"lng.lngp");
        trees.skin = state.archive.LoadTree(u"res.vndt");
        // Decoded in place (damage leaves it empty): a copy of a large file
        // tree would double its cost.
        if (auto settings = state.archive.ExtractToMemory(u"set.vndt")) state.settings.ReadFrom(*settings);
        return trees;
    }
    state.uninstallMode = false;
    trees.skin = LoadLooseTree(looseFilePath(u"res.vndt"));
    trees.language = LoadLooseTree(looseFilePath(u"lng.lngp"));
    if (!state.settings.LoadFile(looseFilePath(u"set.vndt"))) state.settings.Clear();
    return trees;
}
