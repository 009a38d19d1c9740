// Posting a message to a player: one new record after the last record of the
// open message file twsmf.dat. A post never stops the run by itself: it tells
// its caller whether the message was stored and, if not, why.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gamefiles/io_failure.h"
#include "gamefiles/record_file.h"
#include "system/clock.h"

namespace glimrax {

struct [[nodiscard]] PostResult {
  enum class Outcome {
    kStored,
    // The file's size is not a whole number of records, so its end is not
    // where a new record could go.
    kNotWholeRecords,
    // The file holds fewer than the 3 records that belong to the host game.
    kTooFewRecords,
    // The clock could not be read, so there is no time to stamp.
    kNoTime,
    // A file operation failed; `failure` says which.
    kFailed,
  };

  Outcome outcome = Outcome::kStored;
  std::optional<IoFailure> failure;
  // Whether the post wrote to the file or cut it, the record stored or not:
  // what it changed is then for the caller to make durable.
  bool changed_file = false;

  bool stored() const { return outcome == Outcome::kStored; }
};

// What a run knows of the message file from one post to the next: where
// the last record that it stored ends. A file that still ends there ends in
// a whole record of the run's own, which the next post need not read.
struct PostRun {
  std::optional<std::uint64_t> stored_end;
};

// Stores a message for `to_player` from `sender`, stamped with the clock's
// time, after the last record of `message_file`. A file that is not made of
// at least 3 whole records is left unchanged, and so is every file while the
// clock has a failed reading. A write that fails part of the
// way is cut off again, so the file always holds whole records. What a
// killed run left at the end is cut off, and the cut made durable, before
// the new record is written.
PostResult PostMessage(RecordFile& message_file, Clock& clock, std::string_view text,
                       std::int16_t to_player, std::int16_t sender, PostRun& run);

}  // namespace glimrax
