/*
 * Turns errors, names and limits into the lines that tell the operator what to look at. RefuseRun
 * writes its two lines to the console itself; the other functions return text that the caller
 * prints. A failed file operation is worded in two halves, the operation by Verb and the cause by
 * Reason, while the start-up messages take their system error directly. Nothing is kept between
 * calls, so the functions need no order among themselves.
 */
#include "run/explanations.h"

#include "folder/data_file_names.h"
#include "gamefiles/host_files.h"
#include "gamefiles/message_record.h"
#include "startup/data_path.h"
#include "system/system_error.h"

namespace glimrax {
namespace {

// What the operation on a file does, as a verb phrase with the file after it.
std::string_view Verb(FileOperation operation) {
  // Each result views a string literal, so it stays valid after the call, also where
  // UnstoredMessageExplanation holds it in a string_view.
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kSize:
      return "find the size of";
    case FileOperation::kTruncate:
      return "cut the end off";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kLock:
      return "lock";
    case FileOperation::kSync:
      return "flush to the disk";
  }
  // A value outside the cases above still gives a readable sentence, "Could not use NAME: ...".
  return "use";
}

// The system's words for `system_error`; for a file that another program
// holds open without sharing, that too, so the operator knows where to look.
std::string SystemReason(const SystemError& error) {
  std::string reason = SystemErrorText(error);
  if (error.Is(ErrorKind::kSharingViolation)) {
    reason += " (another program holds the file open and shares it with no one: close it there)";
  }
  return reason;
}

// The system's words for its error, or the program's own for a transfer
// that the system cut short without one.
std::string Reason(const IoFailure& failure) {
  // The system's error comes first: the code is looked at only when no such error is set.
  if (!failure.error.ok()) return SystemReason(failure.error);
  if (failure.code == kShortReadCode) {
    // Only a record file is known to need a fixed length, so a short read of another file just
    // tells that bytes are missing.
    if (IsRecordFile(FactsOf(failure.file))) {
      return "the file ends inside or before the record (a record file needs 151 records)";
    }
    return "fewer bytes came back than the file holds";
  }
  if (failure.code == kShortWriteCode) return "the disk took only part of the bytes";
  // The bare number keeps the sentence from ending right after its colon when neither source has
  // words for the failure.
  return "error code " + std::to_string(failure.code);
}

}  // namespace

// Returns the outcome and does not end the process, so callers must return it at once for the run
// to go no further.
RunOutcome RefuseRun(Console& console, std::string_view message, std::string_view explanation) {
  console.ConsoleWriteLine(message);
  console.ConsoleWriteLine(explanation);
  return RunOutcome::Refused();
}

std::string RandomSourceMessage(const SystemError& error) {
  return "Error: the system's random source cannot be read (" + SystemErrorText(error) + ").";
}

std::string ClockMessage(const SystemError& error) {
  return "Error: the system clock cannot be read (" + SystemErrorText(error) + ").";
}

// `data_path` must not be empty, since its last character is read. The limit leaves room for the
// longest host file name: were names limited to 100 characters and the longest one 12, the folder
// could have 88. The length shown is counted by `form`, like the limit it is compared with.
std::string DataPathTooLongExplanation(std::string_view data_path, PathForm form) {
  return "The data folder may have at most " +
         std::to_string(kMaxFileNameLength - LongestHostFileName()) +
         " characters with its final " + std::string(1, data_path.back()) +
         ", so that every file name in it stays within " + std::to_string(kMaxFileNameLength) +
         "; this one has " + std::to_string(NameLength(data_path, form)) + ".";
}

std::string UnusableFolderExplanation(const std::string& data_path, const SystemError& error) {
  return "The data folder " + data_path + " cannot be used: " + SystemErrorText(error) + ".";
}

std::string MissingFileExplanation(const std::string& name, const SystemError& open_error,
                                   const std::string& data_path, const SystemError& listing_error) {
  // Both errors must point at the folder before it is blamed. If the folder could be listed, the
  // fault lies with the file, and the file is named instead.
  if (LeadsNowhere(open_error) && LeadsNowhere(listing_error)) {
    return UnusableFolderExplanation(data_path, listing_error);
  }
  // Without an error there are no system's words to quote, so the sentence ends before the colon.
  if (open_error.ok()) return "Cannot open " + name + " for reading and writing.";
  return "Cannot open " + name + " for reading and writing: " + SystemReason(open_error) + ".";
}

std::string AmbiguityExplanation(std::string_view wanted, const std::string& data_path) {
  return "Rename the one to use to " + std::string(wanted) + " in " + data_path +
         ", or remove the others.";
}

// A short write to P, which carries no system error, reads "Could not write P: the disk took only
// part of the bytes."
std::string StopExplanation(const IoFailure& failure, const std::string& name) {
  return "Could not " + std::string(Verb(failure.operation)) + " " + name + ": " + Reason(failure) +
         ".";
}

// Lists the variants itself, unlike AmbiguityExplanation, because no message naming them is
// printed before it when a run stops.
std::string UnchosenLogExplanation(std::string_view wanted, const std::string& data_path,
                                   const std::vector<std::string>& variants) {
  return "Could not open the log in " + data_path + ": several files match " + std::string(wanted) +
         " (" + JoinedNames(variants) + "); rename the one to use to " + std::string(wanted) + ".";
}

std::string UnstoredMessageExplanation(const PostResult& post, std::int16_t player,
                                       const std::string& name) {
  std::string why;
  switch (post.outcome) {
    case PostResult::Outcome::kNotWholeRecords:
      why = "its size is not a whole number of " + std::to_string(kMessageRecordSize) +
            "-byte records";
      break;
    case PostResult::Outcome::kTooFewRecords:
      why = "it holds fewer than 3 records";
      break;
    case PostResult::Outcome::kNoTime:
      why = "the system clock could not be read for its time";
      break;
    case PostResult::Outcome::kFailed:
    case PostResult::Outcome::kStored:
      // The failure is optional, so it is tested before its operation and reason are read.
      if (post.failure) {
        // A post cuts the file, and syncs it, only to make room for its
        // record: to remove what a killed run left at the end, or to grow
        // the file for a record that a page boundary crosses.
        const FileOperation operation = post.failure->operation;
        // A failed kSync thus reads "could not make room for it", and a failed kWrite "could not
        // write it".
        const std::string_view step =
            operation == FileOperation::kTruncate || operation == FileOperation::kSync
                ? "make room for"
                : Verb(operation);
        why = "could not " + std::string(step) + " it: " + Reason(*post.failure);
      }
      break;
  }
  return "The message to player #" + std::to_string(player) + " was not stored in " + name + ": " +
         why + ".";
}

}  // namespace glimrax
