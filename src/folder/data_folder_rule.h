// Whom a run acts as on its data folder, and whether it follows links there,
// from who owns the folder and who besides its owner may write it. Whoever
// may write the folder can put a link in place of a data file, aimed at any
// file on the machine; the run must never change a file through it that
// those users could not change themselves.
#pragma once

#include "system/file_system.h"

namespace glimrax {

enum class FolderVerdict {
  // The run goes on as the user it is.
  kRunAsIs,
  // Root, on a folder of another user's: the run becomes that user, so that
  // the kernel checks every open as that user's (as logrotate's su, or
  // systemd-tmpfiles on another user's folder).
  kActAsOwner,
  // Root, on a folder of root's that a group or everyone may write: no one
  // user stands for the people who may write it, so the run refuses, as
  // logrotate does, and the operator gives the folder to the game's account
  // or takes the others' write permission away.
  kRefuse,
};

struct FolderJudgement {
  FolderVerdict verdict = FolderVerdict::kRunAsIs;
  // False when users other than the one the run acts as (and root) may write
  // the folder: a link there could be anyone's, and no check made before the
  // open could tell whose link the open meets, so no link is followed. A FAT
  // disk, which shows every folder as writable by everyone, holds no links
  // and so loses nothing by it.
  bool follow_links = true;
};

// `superuser_run`: whether the run has the superuser's power
// (ProcessIdentity::RunsAsSuperuser).
FolderJudgement JudgeDataFolder(bool superuser_run, const FolderResult& folder);

// Whether root's run may take `step` on its way to the data folder. A step
// from a folder or link of a user other than root into an entry of another
// user's, root's included, is refused: that user could have put the entry
// there, or aimed the link at it, to lead root's power into a folder that
// is not its own (as systemd refuses an unsafe path transition and OpenSSH's
// StrictModes a path that others control). Root's own folders and links may
// lead anywhere, and a user's into that user's own.
bool IsSafePathStep(const PathStep& step);

}  // namespace glimrax
