// A host file of fixed-size records, read and written whole by record number
// (record N at byte N x size). Each read and write is positioned on its own and
// reaches the file before the call returns, so a stop of the run keeps every
// record written before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gamefiles/io_failure.h"
#include "system/file_system.h"

namespace glimrax {

struct RecordFile {
  FileSystem* files = nullptr;
  HostFile which = HostFile::kPlayers;
  std::string name;  // as the operator knows it: the data path and the entry
  std::size_t record_size = 0;
  FileHandle handle = -1;
  FilePermissions permissions{};  // as the file had them when it was opened
  FileIdentity identity{};
};

// Opens the existing file `entry` of `folder` as the host file `which`, for
// reading and writing at its record size; never creates, truncates or
// extends it. On success fills `file`, which is then called `name`.
IoStatus OpenRecordFile(FileSystem& files, HostFile which, FolderHandle folder,
                        const std::string& entry, const std::string& name, RecordFile& file);

// Reads record `number` into `record`, which is one record long. A record
// that lies wholly or partly beyond the end of the file fails with 100.
IoStatus ReadRecord(RecordFile& file, std::uint64_t number, std::span<std::uint8_t> record);

// Writes `record`, one record long, as record `number`. A write that the
// file takes only in part fails with 101.
IoStatus WriteRecord(RecordFile& file, std::uint64_t number, std::span<const std::uint8_t> record);

// Writes `record` over record `number`, whose bytes in the file are
// `old_record`. A write that the file takes only in part (a file-size limit
// inside the record, a full disk) fails as for WriteRecord, and leaves the
// record as it was: the part that went in gets its old bytes back.
IoStatus RewriteRecord(RecordFile& file, std::uint64_t number, std::span<const std::uint8_t> record,
                       std::span<const std::uint8_t> old_record);

// Makes what was written to the file durable (FileSystem::Sync).
IoStatus SyncRecordFile(RecordFile& file);

IoStatus CloseRecordFile(RecordFile& file);

}  // namespace glimrax
