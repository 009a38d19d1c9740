// The step of start-up that settles whom the run acts as on its data folder,
// after the folder's path is known and before any entry of it is listed or
// opened (data_folder_rule.h tells the rule).
#pragma once

#include <optional>
#include <string>

#include "run/run_environment.h"
#include "run/run_outcome.h"

namespace glimrax {

// Opens the folder `data_path` into `folder` (root's run one name at a time,
// each step judged by the rule), judges the folder so opened, takes its
// owner's identity when the rule says so, and keeps the file system from
// following links where others may write. Gives the outcome that ends the
// run, with its line on the console, when the run may not go on; the folder
// is then closed again.
std::optional<RunOutcome> SettleDataFolderAccess(const std::string& data_path,
                                                 RunEnvironment& environment, FolderResult& folder);

}  // namespace glimrax
