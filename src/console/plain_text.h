// Whether the operator asks for plain text on a terminal, by the same rule
// on every system: NO_COLOR set and not empty (no-color.org), or TERM=dumb,
// a terminal that takes no sequences (a Windows console too, where TERM
// means nothing to the system but the operator's wish all the same).
#pragma once

namespace glimrax {

bool OperatorAsksForPlainText();

}  // namespace glimrax
