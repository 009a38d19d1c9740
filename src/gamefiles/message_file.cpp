#include "gamefiles/message_file.h"

#include "gamefiles/message_record.h"

namespace glimrax {
namespace {

// Records 0 and 1 belong to the host game; a post appends after record 2 at
// the earliest.
constexpr std::uint64_t kMinMessageRecords = 3;

PostResult NotStored(PostResult::Outcome why) { return PostResult{why, std::nullopt}; }

PostResult FailedBy(const IoFailure& failure) {
  return PostResult{PostResult::Outcome::kFailed, failure};
}

}  // namespace

PostResult PostMessage(RecordFile& message_file, Clock& clock, std::string_view text,
                       std::int16_t to_player, std::int16_t sender) {
  const MessageRecord record = MakeMessageRecord(text, to_player, sender, clock.Now());

  // The last record follows from the file's size alone, so a post costs the
  // same however many messages are waiting.
  FileSystem& files = *message_file.files;
  const SizeResult size = files.Size(message_file.handle);
  if (size.error != 0) {
    return FailedBy(SystemFailure(size.error, message_file.which, FileOperation::kSize));
  }
  if (size.size % kMessageRecordSize != 0) return NotStored(PostResult::Outcome::kNotWholeRecords);
  const std::uint64_t records = size.size / kMessageRecordSize;
  if (records < kMinMessageRecords) return NotStored(PostResult::Outcome::kTooFewRecords);

  // A file of more records than the host game searches (65531) grows at its
  // end as well, so that no waiting message is ever overwritten.
  const IoStatus stored = WriteRecord(message_file, records, record.bytes);
  if (!stored.ok()) {
    // A write that stopped part of the way would leave a partial record.
    static_cast<void>(files.Truncate(message_file.handle, size.size));
    return FailedBy(stored.failure());
  }
  return PostResult{};
}

}  // namespace glimrax
