// tree_json.h -- a data tree as ordered JSON that keeps every type code, and back again
#pragma once

#include <string>
#include <string_view>

#include "tools/vndt/json.h"
#include "tree/data_tree.h"

// The JSON form (described in tools/vndt/README.md). Building the tree that
// DumpJson wrote gives a tree that encodes to the same bytes.
std::string DumpJson(const DataNode& root);

// Replaces `root` with the tree the JSON text describes. On failure `error`
// holds the byte offset in `json` and a message; `root` is then unspecified.
bool BuildFromJson(std::string_view json, DataNode& root, JsonError& error);
