// How this system writes a folder's path.
#include "startup/data_path.h"

namespace glimrax {

PathForm NativePathForm() { return PathForm::kPosix; }

}  // namespace glimrax
