// What the run does when memory runs out: an allocation that fails ends it at
// once, with the console text held back written out, one line saying so, the
// terminal put back, and no further change to any file, instead of an abort
// that would lose the console text and leave the terminal in the run's
// colours.
#pragma once

namespace glimrax {

// From now on, an allocation that fails ends the run as told above.
void EndRunWhenMemoryRunsOut();

}  // namespace glimrax
