// How the system writes a folder's path. POSIX: "/" ends it. Windows: "\"
// ends it, "/" is taken as a separator too, and a bare drive ("C:") names
// the drive's root.
#pragma once

namespace glimrax {

enum class PathForm { kPosix, kWindows };

// The form of the system the program was built for (src/platform).
PathForm NativePathForm();

}  // namespace glimrax
