// The names in a table's folder, as Env::listDir gives them, sorted: what an open looks for its
// family files among. On a folder of this machine's disks a listing is kept and given again while
// the folder's stamp stays as it was, since adding, removing or renaming an entry changes the
// folder's times. A listing is kept only when the folder had not changed for a while before it: a
// change within the same tick of the file system's clock could leave its times as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/storage/env.h"

namespace paradox {

// Throws as Env::listDir when the folder cannot be listed. A kept listing is shared, not copied.
std::shared_ptr<const std::vector<std::string>> SortedFolderNames(Env& env, const std::string& dir);

}  // namespace paradox
