/*
 * Turns record numbers into byte offsets and the file system's results into an IoStatus made from
 * the host file and the operation. No file position is kept between calls, so records can be read
 * and written in any order while the file is open.
 */
#include "gamefiles/record_file.h"

namespace glimrax {
namespace {

std::uint64_t OffsetOf(const RecordFile& file, std::uint64_t number) {
  // Records count from 0: record 3 of a file of 186-byte records starts at byte 558.
  return static_cast<std::uint64_t>(number) * file.record_size;
}

}  // namespace

IoStatus OpenRecordFile(FileSystem& files, HostFile which, FolderHandle folder,
                        const std::string& entry, const std::string& name, RecordFile& file) {
  const OpenResult opened = files.OpenExisting(folder, entry);
  if (!opened.error.ok()) return SystemFailure(opened.error, which, FileOperation::kOpen);
  // Assigned only after a successful open, so a failure leaves `file` as it was. It keeps a
  // pointer to `files`, which must outlive it.
  file = RecordFile{
      &files,         which, name, FactsOf(which).record_size, opened.handle, opened.permissions,
      opened.identity};
  return {};
}

IoStatus ReadRecord(RecordFile& file, std::uint64_t number, std::span<std::uint8_t> record) {
  // The span's length sets how many bytes are asked for, but the result is judged against
  // record_size, so the two must be equal.
  const TransferResult read = file.files->ReadAt(file.handle, OffsetOf(file, number), record);
  return TransferStatus(read, file.record_size, file.which, FileOperation::kRead);
}

IoStatus WriteRecord(RecordFile& file, std::uint64_t number, std::span<const std::uint8_t> record) {
  const TransferResult written = file.files->WriteAt(file.handle, OffsetOf(file, number), record);
  return TransferStatus(written, file.record_size, file.which, FileOperation::kWrite);
}

IoStatus RewriteRecord(RecordFile& file, std::uint64_t number, std::span<const std::uint8_t> record,
                       std::span<const std::uint8_t> old_record) {
  const std::uint64_t offset = OffsetOf(file, number);
  const TransferResult written = file.files->WriteAt(file.handle, offset, record);
  const IoStatus status =
      TransferStatus(written, file.record_size, file.which, FileOperation::kWrite);
  // The bytes that went in fit where they are, so their old values do too;
  // should the system refuse them all the same, the first failure is the
  // one to report.
  if (!status.ok() && written.count > 0) {
    // If 50 bytes of a 126-byte record went in, the first 50 of `old_record` go back.
    static_cast<void>(file.files->WriteAt(file.handle, offset, old_record.first(written.count)));
  }
  return status;
}

IoStatus SyncRecordFile(RecordFile& file) {
  const SystemError error = file.files->Sync(file.handle);
  if (!error.ok()) return SystemFailure(error, file.which, FileOperation::kSync);
  return {};
}

IoStatus CloseRecordFile(RecordFile& file) {
  const SystemError error = file.files->Close(file.handle);
  // Cleared even when the close fails, so that no later call uses a number the system may have
  // given to another file.
  file.handle = -1;
  if (!error.ok()) return SystemFailure(error, file.which, FileOperation::kClose);
  return {};
}

}  // namespace glimrax
