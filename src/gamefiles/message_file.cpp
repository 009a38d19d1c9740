#include "gamefiles/message_file.h"

#include <array>

#include "gamefiles/message_record.h"
#include "gamefiles/write_remains.h"

namespace glimrax {
namespace {

// Records 0 and 1 belong to the host game; a post appends after record 2 at
// the earliest.
constexpr std::uint64_t kMinMessageRecords = 3;

PostResult NotStored(PostResult::Outcome why) { return PostResult{why, std::nullopt}; }

PostResult FailedBy(const IoFailure& failure) {
  return PostResult{PostResult::Outcome::kFailed, failure};
}

// The first page boundary after `offset`, if one falls inside the record
// that starts there: only such a record's write can be cut by a kill.
std::optional<std::uint64_t> PageBoundaryInside(std::uint64_t offset) {
  const std::uint64_t boundary = NextPageBoundary(offset);
  if (boundary < offset + kMessageRecordSize) return boundary;
  return std::nullopt;
}

// Where the new record goes in a file of `size` bytes, at least 3 records:
// after the last whole record, or over what an unfinished post left at the
// end (see write_remains.h): the first bytes of a posted record up to a page
// boundary after the whole records, or a last record that is no posted one
// but made of zeros and parts of a posted record. Nothing when the file is
// not whole records and its end is no such remains.
std::optional<std::uint64_t> EndOfMessages(RecordFile& file, std::uint64_t size) {
  const std::uint64_t records = size / kMessageRecordSize;
  const auto tail = static_cast<std::size_t>(size % kMessageRecordSize);
  std::array<std::uint8_t, kMessageRecordSize> bytes{};
  if (tail != 0) {
    if (size % kPageSize != 0) return std::nullopt;
    const auto read = std::span(bytes).first(tail);
    const TransferResult got = file.files->ReadAt(file.handle, records * kMessageRecordSize, read);
    if (!got.error.ok() || got.count != tail || !IsStartOfPostedRecord(read)) return std::nullopt;
    return records * kMessageRecordSize;
  }
  if (records == kMinMessageRecords) return size;
  const std::uint64_t last = size - kMessageRecordSize;
  // A last record that cannot be read is taken for a whole one: a post never
  // removes what it cannot see.
  if (file.files->ReadAt(file.handle, last, bytes).count != bytes.size()) return size;
  return IsRecordOfAnUnfinishedPost(bytes, last) ? last : size;
}

}  // namespace

PostResult PostMessage(RecordFile& message_file, Clock& clock, std::string_view text,
                       std::int16_t to_player, std::int16_t sender, PostRun& run) {
  const MessageRecord record = MakeMessageRecord(text, to_player, sender, clock.Now());
  if (!clock.ReadingError().ok()) return NotStored(PostResult::Outcome::kNoTime);

  // The end follows from the file's size and, at a run's first post, its
  // last record, so a post costs the same however many messages are waiting.
  FileSystem& files = *message_file.files;
  const SizeResult size = files.Size(message_file.handle);
  if (!size.error.ok()) {
    return FailedBy(SystemFailure(size.error, message_file.which, FileOperation::kSize));
  }
  if (size.size / kMessageRecordSize < kMinMessageRecords) {
    const bool whole = size.size % kMessageRecordSize == 0;
    return NotStored(whole ? PostResult::Outcome::kTooFewRecords
                           : PostResult::Outcome::kNotWholeRecords);
  }
  // A file of more records than the host game searches (65531) grows at its
  // end as well, so that no waiting message is ever overwritten.
  // A file that still ends in this run's last record holds no remains.
  const std::optional<std::uint64_t> end =
      run.stored_end == size.size ? size.size : EndOfMessages(message_file, size.size);
  if (!end) return NotStored(PostResult::Outcome::kNotWholeRecords);

  PostResult result;
  const auto failed = [&result](const IoFailure& failure) {
    result.outcome = PostResult::Outcome::kFailed;
    result.failure = failure;
    return result;
  };
  // What an unfinished post left goes first, and durably: until the cut is
  // on the disk, a power loss could keep the new record's blocks mixed with
  // those of the remains, a record that nobody posted.
  std::uint64_t file_size = size.size;
  if (*end < file_size) {
    const SystemError cut = files.Truncate(message_file.handle, *end);
    if (!cut.ok()) return failed(SystemFailure(cut, message_file.which, FileOperation::kTruncate));
    result.changed_file = true;
    const SystemError synced = files.Sync(message_file.handle);
    if (!synced.ok())
      return failed(SystemFailure(synced, message_file.which, FileOperation::kSync));
    file_size = *end;
  }

  // A write that crosses a page boundary can be cut there by a kill; the file
  // is made whole-sized for the record first, so that it never holds a
  // partial record, only one whose end is still zeros.
  if (PageBoundaryInside(*end) && file_size < *end + kMessageRecordSize) {
    const SystemError grown = files.Truncate(message_file.handle, *end + kMessageRecordSize);
    if (!grown.ok()) {
      return failed(SystemFailure(grown, message_file.which, FileOperation::kTruncate));
    }
  }
  // Even a write that fails may have put some bytes in.
  result.changed_file = true;
  const std::uint64_t number = *end / kMessageRecordSize;
  const IoStatus stored = WriteRecord(message_file, number, record.bytes);
  if (!stored.ok()) {
    // A write that stopped part of the way would leave a partial record.
    static_cast<void>(files.Truncate(message_file.handle, *end));
    return failed(stored.failure());
  }
  run.stored_end = *end + kMessageRecordSize;
  return result;
}

}  // namespace glimrax
