// Posting a message to a player: one new record after the last record of the
// open message file twsmf.dat. A post never stops the run: a message that
// cannot be stored is simply missing.
#pragma once

#include <cstdint>
#include <string_view>

#include "gamefiles/clock.h"
#include "gamefiles/record_file.h"

namespace glimrax {

// Stores a message for `to_player` from `sender`, stamped with the clock's
// time, after the last record of `message_file`. A file that is not made of
// at least 3 whole records is left unchanged. A write that fails part of the
// way is cut off again, so the file always holds whole records.
void PostMessage(RecordFile& message_file, Clock& clock, std::string_view text,
                 std::int16_t to_player, std::int16_t sender);

}  // namespace glimrax
