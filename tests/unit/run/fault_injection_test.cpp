// Every file operation of a whole run made to fail in turn. A run with many
// cloak failures is first made without faults, which gives its calls and the
// files before each of them. It is then made again once for every call k and
// every way that call can fail, and each faulted run is judged by how it
// ended and what it left in the files, never by where call k stands in the
// sequence: it stopped with the code and place of call k and left the files
// exactly as they were before call k; or it passed the failure over and
// ended as the fault-free run did (the listing of the data folder, the open
// of the log, and everything inside a post, where one message may be
// missing); or it reported a record file missing and changed nothing (an
// existence check). Which of these may follow depends only on the file and
// the kind of call. Each call is also made the first of a lasting fault (a
// dead device, a full disk, a read-only remount), after which only the
// general promises can be checked: every record old or new, whole messages
// and whole lines, no file emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gamefiles/write_remains.h"
#include "in_process_run.h"
#include "run/run_outcome.h"

namespace glimrax::testing {
namespace {

struct DataSet {
  std::string label;
  HostData data;
  std::optional<Bytes> log;
  // Tries to take the folder's lock that find it held elsewhere: a run that
  // waited looks again at what the names of its files name.
  int lock_held_tries = 0;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Players 2 to 150 with cloaks every seventh number and reserves 0, 1, 3 and
// -1 in turn, among uncloaked ones and the edges of being cloaked; cloaked
// records 0, 1, 151 and 152 that must never be touched.
HostData ManyFailures() {
  std::vector<std::pair<int, PlayerSetup>> players;
  const std::int16_t reserves[] = {0, 1, 3, -1};
  int turn = 0;
  for (int number = 2; number <= 149; number += 7) {
    players.push_back({number, {"Cloaked " + std::to_string(number), 2100, reserves[turn++ % 4]}});
  }
  players.push_back({6, {"", 2001, 0}});
  players.push_back({13, {"At the edge", 2000, 0}});
  players.push_back({14, {"Negative", -5, 0}});
  players.push_back({150, {"Last", 32767, 1}});
  for (const int untouchable : {0, 1, 151, 152}) players.push_back({untouchable, {"Out", 2500, 0}});
  return MakeHostData(153, players, 5);
}

const Bytes kOldLog = Text("Old line one\r\nOld line two\r\n");

std::vector<DataSet> DataSets() {
  Bytes marked_log = kOldLog;
  marked_log.push_back(0x1A);
  return {{"existing log ending in 0x1A", ManyFailures(), marked_log},
          {"no log yet, after a wait for the lock", ManyFailures(), std::nullopt, 1}};
}

void PutDataSet(MemoryFileSystem& files, const DataSet& set) {
  PutHostData(files, set.data);
  if (set.log) files.Put(LogName(), *set.log);
  files.HoldLockElsewhere(PlayersName(), set.lock_held_tries);
}

bool IsFolderCall(CallKind kind) {
  return kind == CallKind::kOpenFolder || kind == CallKind::kCloseFolder ||
         kind == CallKind::kLookFolder;
}

// The host file that a failure of `call` is told of. A data folder that
// does not open holds none of the files: the first one checked is missing.
HostFile FileOf(const FileCall& call) {
  const std::string& name = call.name;
  if (IsFolderCall(call.kind)) return InCheckOrder().front();
  if (name == PlayersName()) return HostFile::kPlayers;
  if (name == ShipsName()) return HostFile::kShips;
  if (name == MessagesName()) return HostFile::kMessages;
  return HostFile::kEventLog;
}

FileOperation OperationOf(CallKind kind) {
  switch (kind) {
    case CallKind::kOpen:
      return FileOperation::kOpen;
    case CallKind::kCreate:
      return FileOperation::kCreate;
    case CallKind::kRead:
      return FileOperation::kRead;
    case CallKind::kWrite:
      return FileOperation::kWrite;
    case CallKind::kSize:
      return FileOperation::kSize;
    case CallKind::kTruncate:
      return FileOperation::kTruncate;
    case CallKind::kClose:
      return FileOperation::kClose;
    case CallKind::kLock:
      return FileOperation::kLock;
    case CallKind::kSync:
    case CallKind::kSyncFolder:  // the entry of a log just created, told as the log's
      return FileOperation::kSync;
    case CallKind::kList:         // never reported: the run falls back to the exact names
    case CallKind::kOpenFolder:   // reported as the first file missing
    case CallKind::kCloseFolder:  // never reported: nothing is lost
    case CallKind::kLook:         // never reported: the name is opened, and the open tells
    case CallKind::kLookFolder:   // never reported: a folder gone is a folder replaced
      break;
  }
  return FileOperation::kOpen;
}

const char* KindName(CallKind kind) {
  switch (kind) {
    case CallKind::kOpenFolder:
      return "open folder";
    case CallKind::kCloseFolder:
      return "close folder";
    case CallKind::kOpen:
      return "open";
    case CallKind::kCreate:
      return "create";
    case CallKind::kRead:
      return "read";
    case CallKind::kWrite:
      return "write";
    case CallKind::kSize:
      return "size";
    case CallKind::kTruncate:
      return "truncate";
    case CallKind::kClose:
      return "close";
    case CallKind::kList:
      return "list";
    case CallKind::kLock:
      return "lock";
    case CallKind::kLook:
      return "look";
    case CallKind::kLookFolder:
      return "look at the folder's path";
    case CallKind::kSync:
      return "sync";
    case CallKind::kSyncFolder:
      return "folder sync";
  }
  return "?";
}

// One way a call fails, and the code that operators must see for it.
struct FaultKind {
  const char* label;
  Fault fault;
  int code;
};

const FaultKind kNotFound{"not found", FailWith(ErrorKind::kNotFound), 2};
const FaultKind kTooManyOpen{"too many open files", FailWith(ErrorKind::kTooManyOpenFiles), 4};
const FaultKind kRefused{"access denied", FailWith(ErrorKind::kDenied), 5};
const FaultKind kDeviceError{"a device failure", FailWith(ErrorKind::kDeviceFailure), 162};
const FaultKind kWriteProtected{"write-protected", FailWith(ErrorKind::kWriteProtected), 150};
const FaultKind kDiskFull{"disk full", FailWith(ErrorKind::kNoRoom), 101};
const FaultKind kFullHalfWay{"half, then disk full", FailWith(ErrorKind::kNoRoom, true), 101};
const FaultKind kShortRead{"short read", HalfWayWithoutError(), 100};
const FaultKind kShortWrite{"short write", HalfWayWithoutError(), 101};

std::vector<FaultKind> FaultsFor(CallKind kind) {
  switch (kind) {
    case CallKind::kOpenFolder:
      return {kNotFound, kTooManyOpen, kRefused, kDeviceError};
    case CallKind::kCloseFolder:
      return {kDeviceError};
    case CallKind::kOpen:
      return {kNotFound, kTooManyOpen, kRefused, kWriteProtected, kDeviceError};
    case CallKind::kCreate:
      return {kRefused, kWriteProtected, kDiskFull};
    case CallKind::kRead:
      return {kDeviceError, kShortRead};
    case CallKind::kWrite:
      return {kDeviceError, kDiskFull, kFullHalfWay, kShortWrite};
    case CallKind::kSize:
      return {kDeviceError};
    case CallKind::kTruncate:
      return {kDeviceError, kWriteProtected};
    case CallKind::kClose:
      return {kDeviceError, kDiskFull};
    case CallKind::kList:
    case CallKind::kLook:
    case CallKind::kLookFolder:
      return {kNotFound, kTooManyOpen, kRefused, kDeviceError};
    // A file system without locks (ENOLCK) lets the run go on with a warning;
    // the folder lock's own tests show that.
    case CallKind::kLock:
      return {kDeviceError};
    case CallKind::kSync:
      return {kDeviceError, kDiskFull};
    case CallKind::kSyncFolder:
      return {kDeviceError};
  }
  return {};
}

// A fault that lasts from one call to the end of the run.
struct LastingFault {
  const char* label;
  std::function<std::optional<FaultKind>(CallKind)> fault_for;
};

const LastingFault kLastingFaults[] = {
    {"device gone", [](CallKind) -> std::optional<FaultKind> { return kDeviceError; }},
    {"disk full",
     [](CallKind kind) -> std::optional<FaultKind> {
       if (kind == CallKind::kWrite) return kFullHalfWay;
       if (kind == CallKind::kCreate) return kDiskFull;
       return std::nullopt;
     }},
    {"remounted read-only",
     [](CallKind kind) -> std::optional<FaultKind> {
       // A folder opens and closes, and names are looked at, on a read-only
       // mount as on any other.
       if (kind == CallKind::kRead || kind == CallKind::kSize || kind == CallKind::kClose ||
           kind == CallKind::kLook || IsFolderCall(kind)) {
         return std::nullopt;
       }
       return kWriteProtected;
     }},
    {"writes always short",
     [](CallKind kind) -> std::optional<FaultKind> {
       if (kind == CallKind::kWrite) return kShortWrite;
       return std::nullopt;
     }},
};

struct FaultedRun {
  InProcessRun result;
  std::vector<FileCall> calls;
  FileSet files;
  int open_handles = 0;
};

FaultedRun RunWith(const DataSet& set,
                   const std::function<std::optional<Fault>(const FileCall&)>& rule) {
  MemoryFileSystem files;
  PutDataSet(files, set);
  files.SetFaultRule(rule);
  FixedClock clock;
  FaultedRun run;
  run.result = RunInProcess(kEveryCloakFails, files, clock);
  run.calls = files.calls();
  run.files = Snapshot(files);
  run.open_handles = files.open_handles();
  return run;
}

// The run without faults, and what the files held before each of its calls.
struct Reference {
  FaultedRun run;
  std::vector<FileSet> before;  // before[i]: just before call i + 1
  FileSet initial;
  std::vector<Bytes> posts;  // the records that the run appends, in order
  std::vector<Bytes> lines;  // the lines that it logs, CR LF included
};

Reference MakeReference(const DataSet& set) {
  Reference reference;
  MemoryFileSystem files;
  PutDataSet(files, set);
  reference.initial = Snapshot(files);
  // The rule sees every call before it runs, and fails none.
  files.SetFaultRule([&](const FileCall&) -> std::optional<Fault> {
    reference.before.push_back(Snapshot(files));
    return std::nullopt;
  });
  FixedClock clock;
  reference.run.result = RunInProcess(kEveryCloakFails, files, clock);
  reference.run.calls = files.calls();
  reference.run.files = Snapshot(files);
  reference.run.open_handles = files.open_handles();

  const Bytes& old_messages = reference.initial.at(MessagesName());
  const Bytes& messages = reference.run.files.at(MessagesName());
  for (std::size_t at = old_messages.size(); at < messages.size(); at += kMessageRecordSize) {
    reference.posts.emplace_back(messages.begin() + static_cast<long>(at),
                                 messages.begin() + static_cast<long>(at + kMessageRecordSize));
  }
  const Bytes& log = reference.run.files.at(LogName());
  std::size_t start = set.log ? kOldLog.size() : 0;
  for (std::size_t at = start; at + 1 < log.size(); ++at) {
    if (log[at] == '\r' && log[at + 1] == '\n') {
      reference.lines.emplace_back(log.begin() + static_cast<long>(start),
                                   log.begin() + static_cast<long>(at + 2));
      start = at + 2;
    }
  }
  return reference;
}

// How a run that met a single fault may end, by the file and kind of the call
// that failed.
struct AllowedEnds {
  bool stop = true;       // with the call's code and place, files as before it
  bool absorb = false;    // as the fault-free run (a post may lose its message)
  bool missing = false;   // the file reported missing, nothing changed
  bool replaced = false;  // the folder reported replaced (75), nothing changed
};

AllowedEnds AllowedFor(HostFile file, CallKind kind, const SystemError& error) {
  // A folder that does not open holds none of the files.
  if (kind == CallKind::kOpenFolder) return {false, false, true};
  // The folder is closed at the end; nothing was written through it.
  if (kind == CallKind::kCloseFolder) return {false, true, false};
  // A folder that cannot be listed leaves every file its exact name.
  if (kind == CallKind::kList) return {false, true, false};
  // A path that names no folder now names another than the run's; one that
  // cannot be looked along leaves the run in the folder it opened.
  if (kind == CallKind::kLookFolder) {
    const bool gone = error.Is(ErrorKind::kNotFound);
    return {false, !gone, false, gone};
  }
  // A name that cannot be looked at is opened anew, which finds the file
  // that is open.
  if (kind == CallKind::kLook) return {false, true, false};
  // A log that does not open is created, or, being there, opened once more.
  if (file == HostFile::kEventLog) return {true, kind == CallKind::kOpen, false};
  // The check of a record file is its open, which reports nothing but the
  // file's absence; with too few handles for all of them at once the checks
  // start over one file at a time, and may then get through.
  if (kind == CallKind::kOpen) {
    return {true, error.Is(ErrorKind::kTooManyOpenFiles), true};
  }
  if (kind == CallKind::kClose) return {true, false, true};
  // A change that cannot be made durable stops the run as a failed write
  // does; the message file is synced by the pass, not inside a post.
  if (kind == CallKind::kSync || kind == CallKind::kSyncFolder) return {};
  // Inside a post, nothing stops the run.
  if (file == HostFile::kMessages) return {false, true, false};
  // The records of the pass are read together; where that read fails, each
  // record is read on its own, so that a failure that lasts stops the run
  // where a read of that record alone meets it.
  if (kind == CallKind::kRead) return {true, true, false};
  return {};
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<long>(from),
               bytes.begin() + static_cast<long>(from + count));
}

// Whether `pieces` laid end to end make `bytes` from `from` on, each piece
// taken from `allowed` in its order, none twice.
bool IsInOrderSelection(const Bytes& bytes, std::size_t from, const std::vector<Bytes>& allowed) {
  std::size_t next = 0;
  while (from < bytes.size()) {
    while (next < allowed.size() && !(from + allowed[next].size() <= bytes.size() &&
                                      Slice(bytes, from, allowed[next].size()) == allowed[next])) {
      ++next;
    }
    if (next == allowed.size()) return false;
    from += allowed[next++].size();
  }
  return true;
}

// The promises that hold after any fault, lasting or not.
void CheckGeneralPromises(const Reference& reference, const FaultedRun& run,
                          const std::string& what) {
  SCOPED_TRACE(what);
  // The player in hand when the run ended: the highest number whose records
  // the run changed. Every player below it is handled, none above it.
  int reached = 0;
  for (const std::string& name : {PlayersName(), ShipsName()}) {
    const std::size_t record_size = name == PlayersName() ? kPlayerRecordSize : kShipRecordSize;
    const Bytes& initial = reference.initial.at(name);
    for (std::size_t n = 0; n < initial.size() / record_size; ++n) {
      if (Record(run.files.at(name), record_size, n) != Record(initial, record_size, n)) {
        reached = std::max(reached, static_cast<int>(n));
      }
    }
  }

  const struct {
    std::string name;
    std::size_t record_size;
  } record_files[] = {{PlayersName(), kPlayerRecordSize}, {ShipsName(), kShipRecordSize}};
  for (const auto& file : record_files) {
    const Bytes& initial = reference.initial.at(file.name);
    const Bytes& fault_free = reference.run.files.at(file.name);
    const Bytes& now = run.files.at(file.name);
    ASSERT_EQ(now.size(), initial.size()) << file.name;
    for (std::size_t n = 0; n < initial.size() / file.record_size; ++n) {
      const Bytes record = Record(now, file.record_size, n);
      const Bytes old_record = Record(initial, file.record_size, n);
      const Bytes new_record = Record(fault_free, file.record_size, n);
      const int number = static_cast<int>(n);
      if (number < 2 || number > 150 || number > reached) {
        EXPECT_EQ(record, old_record) << file.name << " record " << n << " not handled yet";
      } else if (number < reached) {
        EXPECT_EQ(record, new_record) << file.name << " record " << n << " handled";
      } else {
        EXPECT_TRUE(record == old_record || record == new_record)
            << file.name << " record " << n << " is neither old nor new";
      }
    }
  }

  const Bytes& old_messages = reference.initial.at(MessagesName());
  Bytes messages = run.files.at(MessagesName());
  EXPECT_TRUE(StartsWith(messages, old_messages)) << "waiting messages changed";
  // A post that grew the file for its record and then could neither write
  // it nor cut the file back (a device gone) leaves zeros from the record's
  // page boundary on, which the next post recognises and writes over.
  if (messages.size() >= old_messages.size() + kMessageRecordSize) {
    const std::size_t last = messages.size() - kMessageRecordSize;
    if (IsRecordOfAnUnfinishedPost(std::span(messages).subspan(last), last)) messages.resize(last);
  }
  EXPECT_TRUE(IsInOrderSelection(messages, old_messages.size(), reference.posts))
      << "the message file holds a partial, foreign or repeated record";

  if (run.files.count(LogName()) == 0) {
    EXPECT_EQ(reference.initial.count(LogName()), 0u) << "the log vanished";
    return;
  }
  const Bytes& log = run.files.at(LogName());
  const auto old_log = reference.initial.find(LogName());
  if (old_log != reference.initial.end() && log == old_log->second) return;
  const Bytes old_text = old_log == reference.initial.end() ? Bytes{} : kOldLog;
  EXPECT_TRUE(StartsWith(log, old_text)) << "old log lines lost";
  EXPECT_TRUE(IsInOrderSelection(log, old_text.size(), reference.lines))
      << "the log holds a partial, foreign or repeated line";
}

std::string ErrorLine(int code, HostFile file, FileOperation operation) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code,
                static_cast<unsigned>(file), static_cast<unsigned>(operation));
  return line;
}

bool IsPrefixOf(const std::string& text, const std::string& whole) {
  return whole.compare(0, text.size(), text) == 0 && text.size() <= whole.size();
}

// The console text without the lines that explain a stop or a message not
// stored, which a fault-free run never shows.
std::string WithoutExplanations(const std::string& text) {
  std::string kept;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    const std::string line = text.substr(start, end - start);
    if (line.rfind("Could not ", 0) != 0 && line.rfind("The message to player #", 0) != 0) {
      kept += text.substr(start, end + 2 - start);
    }
    start = end + 2;
  }
  return kept;
}

bool EndsWithStopExplanation(const std::string& text) {
  const std::size_t start = text.rfind("\r\n", text.size() >= 3 ? text.size() - 3 : 0);
  return text.compare(start == std::string::npos ? 0 : start + 2, 10, "Could not ") == 0;
}

// The fault-free files with the k-th post taken out.
FileSet WithoutPost(const Reference& reference, std::size_t post) {
  FileSet files = reference.run.files;
  Bytes& messages = files.at(MessagesName());
  const auto first =
      messages.begin() +
      static_cast<long>(reference.initial.at(MessagesName()).size() + post * kMessageRecordSize);
  messages.erase(first, first + static_cast<long>(kMessageRecordSize));
  return files;
}

// Whether `files` are the fault-free end, or, when the fault was in the
// message file, that end with one post missing.
bool IsFaultFreeEnd(const Reference& reference, const FileSet& files, bool post_may_be_lost) {
  if (files == reference.run.files) return true;
  if (!post_may_be_lost) return false;
  for (std::size_t post = 0; post < reference.posts.size(); ++post) {
    if (files == WithoutPost(reference, post)) return true;
  }
  return false;
}

void CheckSingleFault(const Reference& reference, std::size_t i, const FaultKind& kind,
                      const FaultedRun& run) {
  const FileCall& call = reference.run.calls[i];
  const std::string what = "call " + std::to_string(i + 1) + " (" + call.name + ", " +
                           KindName(call.kind) + ") failing with " + kind.label;
  SCOPED_TRACE(what);
  const HostFile file = FileOf(call);
  const AllowedEnds allowed = AllowedFor(file, call.kind, kind.fault.error);
  const std::string& fault_free_console = reference.run.result.console_text;
  const RunOutcome& outcome = run.result.outcome;
  if (outcome.failure()) {
    EXPECT_TRUE(allowed.stop) << "a failure that must be passed over stopped the run";
    const IoFailure failure{kind.code, file, OperationOf(call.kind)};
    EXPECT_EQ(outcome.exit_status(), kind.code);
    EXPECT_EQ(*outcome.failure(), failure);
    EXPECT_EQ(RuntimeErrorLine(*outcome.failure()),
              ErrorLine(kind.code, failure.file, failure.operation));
    EXPECT_TRUE(IsPrefixOf(WithoutExplanations(run.result.console_text), fault_free_console));
    EXPECT_TRUE(EndsWithStopExplanation(run.result.console_text)) << run.result.console_text;
    EXPECT_TRUE(run.files == reference.before[i]) << "files differ from before the call";
  } else if (outcome.exit_status() == 0) {
    EXPECT_TRUE(allowed.absorb) << "a failure that must stop the run was passed over";
    EXPECT_EQ(WithoutExplanations(run.result.console_text), fault_free_console);
    EXPECT_EQ(run.open_handles, 0);
    EXPECT_TRUE(IsFaultFreeEnd(reference, run.files, file == HostFile::kMessages))
        << "files differ from the fault-free end";
    // A message lost is told on the console, and only then.
    EXPECT_EQ(run.result.console_text.find("The message to player #") != std::string::npos,
              run.files != reference.run.files);
  } else if (outcome.exit_status() == kExitFolderBusy) {
    EXPECT_TRUE(allowed.replaced) << "the folder was reported replaced";
    EXPECT_TRUE(run.result.console_text.ends_with(
        "Error: data/ was replaced by another folder while the run started; nothing was "
        "changed.\r\n"))
        << run.result.console_text;
    EXPECT_TRUE(run.files == reference.initial);
  } else {
    EXPECT_TRUE(allowed.missing) << "ended " << outcome.exit_status() << " for a present file";
    EXPECT_EQ(outcome.exit_status(), 1);
    const std::string message = std::string(FactsOf(file).missing_message) + "\r\n";
    EXPECT_NE(run.result.console_text.find(message), std::string::npos);
    EXPECT_TRUE(run.files == reference.initial);
  }
  CheckGeneralPromises(reference, run, what);
}

void CheckLastingFault(const Reference& reference, std::size_t i, const LastingFault& lasting,
                       const FaultedRun& run) {
  const std::string what = std::string(lasting.label) + " from call " + std::to_string(i + 1);
  SCOPED_TRACE(what);
  const RunOutcome& outcome = run.result.outcome;
  EXPECT_TRUE(
      IsPrefixOf(WithoutExplanations(run.result.console_text), reference.run.result.console_text) ||
      outcome.exit_status() == 1);
  if (outcome.exit_status() == 0) {
    EXPECT_EQ(run.open_handles, 0);
  }
  if (outcome.failure()) {
    // The failure named must be one that the lasting fault made.
    bool named_a_failed_call = false;
    for (std::size_t j = i; j < run.calls.size(); ++j) {
      const FileCall& call = run.calls[j];
      if (call.kind == CallKind::kList || IsFolderCall(call.kind)) continue;
      const auto kind = lasting.fault_for(call.kind);
      if (kind && kind->code == outcome.failure()->code &&
          FileOf(call) == outcome.failure()->file &&
          OperationOf(call.kind) == outcome.failure()->operation) {
        named_a_failed_call = true;
      }
    }
    EXPECT_TRUE(named_a_failed_call);
    EXPECT_EQ(outcome.exit_status(), outcome.failure()->code);
    EXPECT_FALSE(outcome.failure()->file == HostFile::kMessages &&
                 outcome.failure()->operation != FileOperation::kClose &&
                 outcome.failure()->operation != FileOperation::kOpen &&
                 outcome.failure()->operation != FileOperation::kSync)
        << "a failure inside a post stopped the run";
  } else {
    EXPECT_TRUE(outcome.exit_status() == 0 || outcome.exit_status() == 1);
  }
  CheckGeneralPromises(reference, run, what);
}

TEST(FaultInjection, EveryCallOfARunWithManyFailuresFailsInTurn) {
  const auto started = std::chrono::steady_clock::now();
  int runs = 0;
  for (const DataSet& set : DataSets()) {
    SCOPED_TRACE(set.label);
    const Reference reference = MakeReference(set);
    ASSERT_EQ(reference.run.result.outcome.exit_status(), 0);
    ASSERT_EQ(reference.run.open_handles, 0);
    ASSERT_EQ(reference.posts.size(), 19u);
    ASSERT_EQ(reference.lines.size(), 19u);
    // The data folder is opened before any other call and closed after all.
    ASSERT_EQ(reference.run.calls.front().kind, CallKind::kOpenFolder);
    ASSERT_EQ(reference.run.calls.back().kind, CallKind::kCloseFolder);
    const std::size_t call_count = reference.run.calls.size();
    int single_runs = 0;
    int lasting_runs = 0;
    for (std::size_t i = 0; i < call_count; ++i) {
      const int index = static_cast<int>(i) + 1;
      for (const FaultKind& kind : FaultsFor(reference.run.calls[i].kind)) {
        const FaultedRun run = RunWith(set, [&](const FileCall& call) -> std::optional<Fault> {
          if (call.index == index) return kind.fault;
          return std::nullopt;
        });
        CheckSingleFault(reference, i, kind, run);
        ++single_runs;
      }
      for (const LastingFault& lasting : kLastingFaults) {
        const FaultedRun run = RunWith(set, [&](const FileCall& call) -> std::optional<Fault> {
          if (call.index < index) return std::nullopt;
          const auto kind = lasting.fault_for(call.kind);
          if (!kind) return std::nullopt;
          return kind->fault;
        });
        CheckLastingFault(reference, i, lasting, run);
        ++lasting_runs;
      }
      if (::testing::Test::HasFailure()) break;
    }
    runs += single_runs + lasting_runs;
    std::printf(
        "[ figures  ] %s: %zu file calls in the fault-free run, %d runs with one "
        "failing call, %d with a lasting fault\n",
        set.label.c_str(), call_count, single_runs, lasting_runs);
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[ figures  ] %d faulted runs in %.2f s\n", runs, seconds);
}

}  // namespace
}  // namespace glimrax::testing
