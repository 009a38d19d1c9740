// A pass with prob 0 (every cloak fails) stopped anywhere, by a kill, a full
// disk or a refused file: the effects of each failure in the pass's order,
// worked out from the host files' layouts alone, and a check that a data
// folder shows those effects up to some point and nothing else. The end of a
// complete pass is in expected_pass.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamefiles/write_remains.h"
#include "host_files.h"

namespace glimrax::testing {

// The effects of one cloak failure, in the order of the pass.
struct CloakFailureEffect {
  int player = 0;
  Bytes player_record;  // as written back
  Bytes ship_record;
  std::string message_text;
  std::string line;  // without CR LF
};

std::vector<CloakFailureEffect> EffectsAtProbZero(const HostData& data);

struct HostFolderFiles {
  Bytes players;
  Bytes ships;
  Bytes messages;
  bool has_log = false;
  Bytes log;
};

HostFolderFiles ReadHostFolder(const std::string& folder);

// How far the files show the pass to have come: messages stored, log lines
// written, and failures whose changed record is written back.
struct PassProgress {
  int posts = 0;
  int lines = 0;
  int records = 0;
  bool last_write_cut = false;  // a message or line cut at a page's end
};

// Checks that the record files `players` and `ships` hold every record of
// `initial` old or as its failure writes it, the failures written back
// first in the pass's order, and every record that no failure writes as it
// was; `written_back` tells how many failures are. Gives the problems found.
std::string CheckRecordsInPassOrder(const HostData& initial,
                                    const std::vector<CloakFailureEffect>& effects,
                                    const Bytes& players, const Bytes& ships, int& written_back);

// Checks that `now` holds `initial` with the effects of a pass up to some
// point: every record old or new, new ones only for the first failures, the
// old messages and log lines kept, whole new messages and whole new lines
// only, each for a failure in the pass's order and at most once. The log's
// old text is `old_log_text` (its lines without the end mark). With
// `posts_may_be_missing` a message may be left out (a post that failed).
// Gives the problems found, empty when there are none.
//
// A process killed in the middle of a write that crosses a page of the page
// cache can have that write cut at the page's end: the kernel looks for a
// fatal signal between pages. No program can prevent it, so after a kill
// the last new message and the last new line may stop exactly at a multiple
// of kPageSize, as a prefix of what was being written.
enum class LastWrite { kWhole, kMayBeCutAtAPage };
std::string CheckPartialPass(const HostData& initial,
                             const std::vector<CloakFailureEffect>& effects, bool log_existed,
                             const Bytes& initial_log, const Bytes& old_log_text,
                             const HostFolderFiles& now, bool posts_may_be_missing,
                             PassProgress& progress, LastWrite last_write = LastWrite::kWhole);

// Data for a pass stopped anywhere: players 3 (no reserve) and 4 (one
// reserve unit) cloaked, or every player from 2 to 150 cloaked with reserves
// 0, 1, 3 and -1 in turn.
HostData TwoCloaked();
HostData AllCloaked();

// The old log: one line, then the end mark that the first append removes.
const Bytes& OldLogText();
Bytes MarkedLog();

// Writes `data` into `folder` (created when missing), with the marked log
// when `with_log`.
void PutHostFolder(const std::string& folder, const HostData& data, bool with_log);

// CheckPartialPass on the files of `folder`, made from `data` by
// PutHostFolder; reports the problems as a test failure.
PassProgress CheckStoppedPass(const std::string& folder, const HostData& data, bool log_existed,
                              bool posts_may_be_missing);

}  // namespace glimrax::testing
