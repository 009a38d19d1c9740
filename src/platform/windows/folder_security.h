// What a folder's security tells on Windows: who owns the folder, against
// the user the run is and the system's own accounts; whether its access list
// lets anyone else add, remove or rename entries; and whether it lets this
// run add a file.
#pragma once

#include <string>

#include "system/owner.h"
#include "system/system_error.h"

namespace glimrax {

struct FolderSecurity {
  Owner owner{};
  bool others_may_write = false;
};

// The security of the folder `path` (in UTF-16). A folder whose security
// cannot be read is taken for another user's that others may write: the
// run then follows no link there.
FolderSecurity ReadFolderSecurity(const std::wstring& path);

// Whether the security of the folder `path` grants this process the right
// to add a file to it: no error, or why not.
SystemError SecurityRefusesNewFiles(const std::wstring& path);

}  // namespace glimrax
