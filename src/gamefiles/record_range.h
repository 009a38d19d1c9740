// The records of a range of numbers of one record file, read with a single
// read instead of one read per record, for a pass that reads them all in
// order. Only the reading is gathered: every record is still written back
// on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "gamefiles/io_failure.h"
#include "gamefiles/record_file.h"

namespace glimrax {

class RecordRange {
 public:
  // Reads records `first` to `last` of `file` at once. Where the read fails,
  // or the file ends before `last`, the range keeps only the records it got
  // whole; each of the others is read on its own when it is asked for, so
  // that its failure is met, and reported, where a read of that record alone
  // would meet it.
  void Load(RecordFile& file, std::uint64_t first, std::uint64_t last);

  // Record `number` of `file` into `record` (one record long): from the
  // range when it holds the record, else read from the file.
  IoStatus Read(RecordFile& file, std::uint64_t number, std::span<std::uint8_t> record) const;

  // Whether Read serves record `number` from memory, as it was at the Load.
  bool Holds(std::uint64_t number) const;

  // Serves no more records from memory: the file has been written through
  // another of its names, so that what the range holds may be stale.
  void Forget();

 private:
  // Left uninitialised: only what the read filled is ever served.
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint64_t first_ = 0;
  std::uint64_t count_ = 0;
  std::size_t record_size_ = 0;
};

}  // namespace glimrax
