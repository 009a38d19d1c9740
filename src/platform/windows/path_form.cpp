// How this system writes a folder's path.
#include "system/path_form.h"

namespace glimrax {

PathForm NativePathForm() { return PathForm::kWindows; }

}  // namespace glimrax
