// What a folder's security tells the folder rule on Windows: who owns the
// folder, against the user the run is and the system's own accounts, and
// whether its access list lets anyone else add, remove or rename entries.
#pragma once

#include <string>

#include "system/owner.h"

namespace glimrax {

struct FolderSecurity {
  Owner owner{};
  bool others_may_write = false;
};

// The security of the folder `path` (in UTF-16). A folder whose security
// cannot be read is taken for another user's that others may write: the
// run then follows no link there.
FolderSecurity ReadFolderSecurity(const std::wstring& path);

}  // namespace glimrax
