// payload_loader.h -- opens the executable's payload and decodes its three trees
#pragma once

#include <memory>

#include "engine/setup_state.h"

struct PayloadTrees {
    std::unique_ptr<DataNode> language;  // "lng.lngp", or null when missing or damaged
    std::unique_ptr<DataNode> skin;      // "res.vndt", likewise
    bool fromArchive = false;
    bool damaged = false;  // a payload is there but was refused: nothing was loaded
};

// Opens the executable into the state's stream and its archive into the
// state's archive (both stay open until the run ends), checks the whole
// payload, and loads the language pack and the skin, and the settings into
// the state's settings tree (empty when missing or damaged). Only the
// program image alone, without any payload, is a development build: the
// trees are read as loose files from `looseFolder` (which ends with its
// separator), uninstall mode
// is cleared and no application file can be extracted. A payload that is
// there but misplaced, malformed or damaged loads nothing at all and clears
// uninstall mode; the settings stay empty.
PayloadTrees LoadPayload(SetupState& state, const VN::WString& executablePath,
                         const VN::WString& looseFolder);
