// payload_loader.cpp -- the three trees from the payload archive, or from loose files
#include "engine/payload_loader.h"

#include "engine/payload_location.h"

namespace {

std::unique_ptr<DataNode> LoadLooseTree(const VN::WString& path) {
    auto tree = std::make_unique<DataNode>();
    if (!tree->LoadFile(path)) return nullptr;
    return tree;
}

// The archive opened where the trailer says and checked whole, before any
// of it is believed; false leaves it closed.
bool OpenCheckedArchive(SetupState& state, const PayloadLocation& where) {
    if (state.archive.Open(state.executable.GetHandle(), where) &&
        state.archive.VerifyPayload(where.trailer.archiveCrc) == ExtractStatus::Ok)
        return true;
    state.archive.Close();
    return false;
}

}  // namespace

PayloadTrees LoadPayload(SetupState& state, const VN::WString& executablePath,
                         const VN::WString& looseFolder) {
    PayloadTrees trees;
    state.settings.Clear();
    PayloadLocation where;
    LocateStatus located = LocateStatus::Unreadable;
    if (state.executable.Open(executablePath, true)) located = LocatePayload(state.executable.GetHandle(), &where);
    if (located == LocateStatus::NoPayload) {
        state.uninstallMode = false;
        trees.skin = LoadLooseTree(looseFolder + u"res.vndt");
        trees.language = LoadLooseTree(looseFolder + u"lng.lngp");
        if (!state.settings.LoadFile(looseFolder + u"set.vndt")) state.settings.Clear();
        return trees;
    }
    // A payload that is there but cannot be trusted loads nothing, not even
    // the loose files: a folder planted beside a downloaded setup must not
    // feed it settings. Empty settings end the run with an error message.
    if (located != LocateStatus::Ok || !OpenCheckedArchive(state, where)) {
        state.uninstallMode = false;
        trees.damaged = true;
        return trees;
    }
    trees.fromArchive = true;
    trees.language = state.archive.LoadTree(u"lng.lngp");
    trees.skin = state.archive.LoadTree(u"res.vndt");
    // Decoded in place (damage leaves it empty): a copy of a large file
    // tree would double its cost.
    if (auto settings = state.archive.ExtractToMemory(u"set.vndt")) state.settings.ReadFrom(*settings);
    return trees;
}
