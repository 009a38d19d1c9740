/*
 * Serves records from one block that Load reads, and falls back to ReadRecord for numbers that
 * Holds refuses.
 */
#include "gamefiles/record_range.h"

#include <algorithm>

namespace glimrax {

void RecordRange::Load(RecordFile& file, std::uint64_t first, std::uint64_t last) {
  record_size_ = file.record_size;
  first_ = first;
  // `last` is included: 3 to 5 makes 3 records.
  const auto size = static_cast<std::size_t>(last - first + 1) * record_size_;
  bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  const TransferResult read =
      file.files->ReadAt(file.handle, first * record_size_, std::span(bytes_.get(), size));
  // Rounded down: 400 bytes of 126-byte records count as 3, and the 22 left over are not served.
  count_ = !read.error.ok() ? 0 : read.count / record_size_;
}

IoStatus RecordRange::Read(RecordFile& file, std::uint64_t number,
                           std::span<std::uint8_t> record) const {
  if (!Holds(number)) return ReadRecord(file, number, record);
  const std::uint8_t* start = bytes_.get() + (number - first_) * record_size_;
  std::copy(start, start + static_cast<std::ptrdiff_t>(record_size_), record.begin());
  return {};
}

bool RecordRange::Holds(std::uint64_t number) const {
  // False for every number while count_ is 0, so Read leaves an empty bytes_ alone.
  return number >= first_ && number < first_ + count_;
}

void RecordRange::Forget() {
  count_ = 0;
  bytes_.reset();
}

}  // namespace glimrax
