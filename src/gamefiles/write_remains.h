// What a run stopped in the middle of a write can leave behind. Linux copies
// a write into a file a page at a time and looks for a fatal signal between
// the pages, so a kill can cut a write at a multiple of 4096 bytes from the
// start of the file and leave the first part of it. A power loss or a crash
// of the system can keep any of the 4 KiB blocks of a write that was not yet
// durable, and a size that the write gave the file without its bytes, which
// then read as zeros. The next run recognises such parts of what this program
// writes, at the end of the file only, and nothing else, and removes them
// before it writes its own; any other incomplete record or line is left as
// it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace glimrax {

// The unit in which the kernel copies a write into the file: a write can
// only be cut at a multiple of it from the start of the file.
inline constexpr std::uint64_t kPageSize = 4096;

// The first page boundary after `offset`: where a write that starts there
// can be cut first.
constexpr std::uint64_t NextPageBoundary(std::uint64_t offset) {
  return (offset / kPageSize + 1) * kPageSize;
}

// True when `bytes` are the first bytes.size() bytes of a message record
// that the program posts for a cloak failure: the length byte of one of the
// two message texts and that text, zeros up to the end of the text field,
// a player from 2 to 150, the sender -3, and a time and date text of the
// form "hh:mm:ss AM" and "mm/dd/yy", each after its length byte. No bytes
// at all are no start of anything.
bool IsStartOfPostedRecord(std::span<const std::uint8_t> bytes);

// True when `part` are the bytes at `from` of a message record that the
// program posts for a cloak failure, for some player, time and date: a part
// of one of the two messages' records. No bytes at all are no part.
bool IsPartOfPostedRecord(std::span<const std::uint8_t> part, std::size_t from);

// True when `record`, a whole-sized message record that starts at byte
// `offset` of its file, is what a post that was stopped before its record
// was durable leaves: not a posted record, but each of its parts on either
// side of a page boundary inside it all zeros or as a post writes that part.
// A kill after the post made the file whole-sized for the record leaves
// zeros from the boundary on; a power loss can keep the second part without
// the first, or neither, with the size.
bool IsRecordOfAnUnfinishedPost(std::span<const std::uint8_t> record, std::uint64_t offset);

// The player that `bytes` name if they start as a failure line does:
// "Player #", a player from 2 to 150 without leading zeros, and " (".
std::optional<std::uint16_t> PlayerOfFailureLineStart(std::span<const std::uint8_t> bytes);

// True when `bytes` are the first bytes, at least up to "Player #N (" but not
// all, of the log's bytes of a failure line of player `number` named `name`,
// in either ending, with its CR LF: the start of exactly what the program
// writes for that player, and nothing that merely starts alike.
bool IsStartOfFailureLine(std::span<const std::uint8_t> bytes, std::uint16_t number,
                          std::string_view name);

}  // namespace glimrax
