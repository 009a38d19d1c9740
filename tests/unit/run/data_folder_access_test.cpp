// Whom a run acts as on its data folder: the rule, from whether the run has
// the superuser's power and who owns the folder and may write it, and the
// step of start-up that carries it out before any file of the folder is
// listed or opened, with the identity change refused by a test double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_process_identity.h"
#include "folder/data_folder_rule.h"
#include "in_process_run.h"
#include "system/system_error.h"

namespace glimrax {
namespace {

using testing::FakeProcessIdentity;

constexpr std::uint32_t kRoot = 0;
constexpr std::uint32_t kUser = 1000;
constexpr std::uint32_t kOtherUser = 2000;
// The expected console texts below spell this uid out as 65534, so a new value here has to be
// carried into them.
constexpr std::uint32_t kGameAccount = 65534;

// The owners as a file system tells them to a run as `runner`.
Owner OwnerFor(std::uint32_t runner, std::uint32_t user, std::uint32_t group) {
  // Both flags come from comparing uids: a runner 0 on a folder of 0 gets true and true, a runner
  // 1000 on its own folder false and true, and a runner 0 on a folder of 65534 false and false.
  return Owner{user == kRoot, user == runner, UserAccount{user, group}};
}

// The default group differs from every uid used here, so a user and a group swapped on the way to
// the identity change would show in the last test.
FolderResult FolderOf(std::uint32_t runner, std::uint32_t owner, bool others_may_write,
                      std::uint32_t group = 300) {
  FolderResult folder;
  // The error field stays as constructed, so this result stands for a folder that opened;
  // NotThere() builds the opposite case.
  folder.owner = OwnerFor(runner, owner, group);
  folder.others_may_write = others_may_write;
  return folder;
}

// Which write bits make "others may write" is the file system's to tell
// (PosixFolderOwner's cases).
TEST(JudgeDataFolder, ActsAsTheOwnerRefusesARootFolderOpenToOthersAndFollowsNoLinkOthersMayPlant) {
  const struct {
    const char* label;
    std::uint32_t running_user;
    std::uint32_t owner;
    bool others_may_write;
    FolderVerdict verdict;
    // In these rows links are followed only where others may not write and the owner is root or
    // the user the run ends up acting as. Root on the game's folder therefore follows them, since
    // it acts as 65534, while user 1000 on the folder of 2000 does not.
    bool follow_links;
  } cases[] = {
      {"a user's own folder", kUser, kUser, false, FolderVerdict::kRunAsIs, true},
      {"a user's own folder, others may write", kUser, kUser, true, FolderVerdict::kRunAsIs, false},
      {"a user on root's folder", kUser, kRoot, false, FolderVerdict::kRunAsIs, true},
      {"a user on another user's folder", kUser, kOtherUser, false, FolderVerdict::kRunAsIs, false},
      {"root on its own folder", kRoot, kRoot, false, FolderVerdict::kRunAsIs, true},
      {"root on its own folder, others may write", kRoot, kRoot, true, FolderVerdict::kRefuse,
       false},
      {"root on the game's folder", kRoot, kGameAccount, false, FolderVerdict::kActAsOwner, true},
      {"root on the game's folder, others may write", kRoot, kGameAccount, true,
       FolderVerdict::kActAsOwner, false},
  };
  for (const auto& c : cases) {
    // The superuser's power is passed apart from the folder's owner; here it is simply taken from
    // the uid being 0.
    const FolderJudgement judgement = JudgeDataFolder(
        c.running_user == kRoot, FolderOf(c.running_user, c.owner, c.others_may_write));
    EXPECT_EQ(judgement.verdict, c.verdict) << c.label;
    EXPECT_EQ(judgement.follow_links, c.follow_links) << c.label;
  }
}

// The text is taken by value because the ending is cut off in place. For "a\r\nb\r\n" the cut
// leaves "a\r\nb", the last break is at 1, and the text from 3 on, "b", is returned.
std::string LastLine(std::string console_text) {
  // Without this cut the search below would find the final line ending itself and return nothing.
  if (console_text.ends_with("\r\n")) console_text.resize(console_text.size() - 2);
  const std::size_t start = console_text.rfind("\r\n");
  // A text of a single line has no break left and is returned whole.
  return start == std::string::npos ? console_text : console_text.substr(start + 2);
}

// The entries of root's path, whose steps only root's run takes.
PathStep::Entry Folder(const char* path, std::uint32_t owner) {
  // The owner's uid serves as its group too, and the last value marks the entry as a folder, not a
  // link.
  return PathStep::Entry{path, OwnerFor(kRoot, owner, owner), false};
}
PathStep::Entry Link(const char* path, std::uint32_t owner) {
  return PathStep::Entry{path, OwnerFor(kRoot, owner, owner), true};
}

// Each step is a pair, the entry left and the entry entered. It is safe when root owns the first
// or one user owns both; whether either is a link changes nothing in these rows. So 0 into 65534
// passes, while 65534 into 0 and 65534 into 2000 are refused.
TEST(IsSafePathStep, RefusesAStepFromOneUsersFolderOrLinkIntoAnothersRootsIncluded) {
  const struct {
    const char* label;
    PathStep step;
    bool safe;
  } cases[] = {
      {"root's folder into the game's",
       {Folder("/srv", kRoot), Folder("/srv/game", kGameAccount)},
       true},
      {"root's folder into root's", {Folder("/", kRoot), Folder("/srv", kRoot)}, true},
      {"root's link into the root folder", {Link("/srv/data", kRoot), Folder("/", kRoot)}, true},
      {"root's link into its folder of the game's",
       {Link("/srv/data", kRoot), Folder("/srv", kGameAccount)},
       true},
      {"the game's folder into the game's link",
       {Folder("/srv/game", kGameAccount), Link("/srv/game/data", kGameAccount)},
       true},
      {"the game's link into the game's folder",
       {Link("/srv/game/data", kGameAccount), Folder("/srv/game", kGameAccount)},
       true},
      {"the game's folder into root's",
       {Folder("/srv/game", kGameAccount), Folder("/srv/game/backup", kRoot)},
       false},
      {"the game's folder up into root's",
       {Folder("/srv/game", kGameAccount), Folder("/srv", kRoot)},
       false},
      {"the game's folder into another user's",
       {Folder("/srv/game", kGameAccount), Folder("/srv/game/x", kOtherUser)},
       false},
      {"the game's folder into root's link",
       {Folder("/srv/game", kGameAccount), Link("/srv/game/data", kRoot)},
       false},
      {"the game's link into the root folder",
       {Link("/srv/game/data", kGameAccount), Folder("/", kRoot)},
       false},
      {"a user's link into another user's folder",
       {Link("/home/a/data", kUser), Folder("/home/a", kOtherUser)},
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafePathStep(c.step), c.safe) << c.label;
}

// Root's run takes its path one name at a time and stops at the first step
// the rule refuses, before the folder is opened; any other user's run opens
// its path at once, as the kernel checks that user's every open anyway.
TEST(DataFolderAccess, RootRefusesAnUnsafeStepOfItsPathWithItsOwnLine) {
  // Each step starts at the entry where the one before ended. The fourth, from the link of 65534
  // into the folder of 0, is the refused one; the fifth goes from root to root and would pass, so
  // judging only the last step would miss it.
  const std::vector<PathStep> through_the_games_link = {
      {Folder("/", kRoot), Folder("/srv", kRoot)},
      {Folder("/srv", kRoot), Folder("/srv/game", kGameAccount)},
      {Folder("/srv/game", kGameAccount), Link("/srv/game/data", kGameAccount)},
      {Link("/srv/game/data", kGameAccount), Folder("/", kRoot)},
      {Folder("/", kRoot), Folder("/backup", kRoot)},
  };
  // The same way down to /srv/game, but with no step that leaves an account's folder for another
  // owner's, so root's run goes through to the end.
  const std::vector<PathStep> into_the_games_folder = {
      {Folder("/", kRoot), Folder("/srv", kRoot)},
      {Folder("/srv", kRoot), Folder("/srv/game", kGameAccount)},
      {Folder("/srv/game", kGameAccount), Folder("/srv/game/data", kGameAccount)},
  };
  const struct {
    const char* label;
    std::uint32_t running_user;
    std::vector<PathStep> steps;
    int exit_status;
    // Tells whether the path was walked by steps, which depends on who runs and not on how the run
    // ends: both of root's rows expect it, the refused one included.
    bool step_by_step;
  } cases[] = {
      {"root through the game's link into root's folder", kRoot, through_the_games_link, 201, true},
      {"root along root's folders into the game's", kRoot, into_the_games_folder, 0, true},
      {"a user through the game's link", kUser, through_the_games_link, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::MemoryFileSystem files;
    testing::PutHostData(files, testing::MakeHostData(151, {{3, {"Ann", 2100, 0}}}));
    // The folder belongs to the running user and is closed to others, which the rule answers with
    // kRunAsIs. A refusal in this test can thus come only from the path.
    files.SetFolder(FolderOf(c.running_user, c.running_user, false));
    files.SetPathSteps(c.steps);
    FakeProcessIdentity identity(c.running_user, "", &files);
    testing::FixedClock clock;
    const testing::InProcessRun run =
        testing::RunInProcess({"0", testing::kDataPath}, files, clock, identity);

    EXPECT_EQ(run.outcome.exit_status(), c.exit_status);
    EXPECT_EQ(files.opened_step_by_step(), c.step_by_step);
    // The checks below hold the text of the one refused row; another row with a nonzero status
    // would need its own line.
    if (c.exit_status == 0) continue;
    // Both ends of the refused step are named with their kind and owner, taken from the fourth
    // step above.
    EXPECT_EQ(LastLine(run.console_text),
              "Error: the data path leads from /srv/game/data, a link of uid 65534's, into /, a "
              "folder of uid 0's: uid 65534 could lead this run of root's into folders that are "
              "not its own; name the data folder by a path that leaves root's folders and links "
              "only for those of the data folder's owner.");
    // An assertion that ends the test, as the next line indexes the list. The refused open is the
    // only call: nothing was listed, opened or locked after it.
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0].kind, testing::CallKind::kOpenFolder);
    // The refused walk leaves no folder open, though no close was called.
    EXPECT_EQ(files.open_folders(), 0);
    EXPECT_TRUE(identity.requests().empty());
  }
}

FolderResult NotThere() {
  FolderResult folder;
  // The row using this builds its expected text from the same error, so the two agree whatever
  // wording the system has for it.
  folder.error = SystemErrorOf(ErrorKind::kNotFound);
  return folder;
}

TEST(DataFolderAccess, SettlesWhomTheRunActsAsBeforeAnyFileIsListedOrOpened) {
  const std::string kCannotAct =
      "Error: cannot act as the owner of data/ (uid 65534): setuid: Operation not permitted; run "
      "Glimrax as that user, or as root allowed to change its user and group.";
  const std::string kOpenToOthers =
      "Error: users other than root may write data/; give the folder to the account that runs "
      "the game (chown), or take their write permission away (chmod go-w).";
  const struct {
    const char* label;
    std::uint32_t running_user;
    FolderResult folder;
    const char* refusal;  // of the identity change, when it is asked for
    // Early ends differ by status: 200 when the identity change is refused, 201 when the rule
    // refuses the folder, as for an unsafe path above, and 1 when the folder does not open.
    int exit_status;
    std::string last_line;  // when the run ends before the pass
    // Also true where the change is refused, since the request is recorded before its outcome
    // matters.
    bool identity_asked;
    // What the file system was told by the end of the run. Root's own folder that others may write
    // expects true although the rule answers false: the run ends at the refusal, before that
    // answer reaches the files.
    bool follows_links;
  } cases[] = {
      {"root on the game's folder", kRoot, FolderOf(kRoot, kGameAccount, false), "", 0, "", true,
       true},
      {"root on the game's folder, which everyone may write", kRoot,
       FolderOf(kRoot, kGameAccount, true), "", 0, "", true, false},
      {"root, with the change refused", kRoot, FolderOf(kRoot, kGameAccount, false),
       "setuid: Operation not permitted", 200, kCannotAct, true, true},
      {"root on its own folder that its group may write", kRoot, FolderOf(kRoot, kRoot, true), "",
       201, kOpenToOthers, false, true},
      {"root on its own folder", kRoot, FolderOf(kRoot, kRoot, false), "", 0, "", false, true},
      {"a folder that is not there", kRoot, NotThere(), "", 1,
       "The data folder data/ cannot be used: " +
           SystemErrorText(SystemErrorOf(ErrorKind::kNotFound)) + ".",
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Files and identity are made anew for each row, because the checks below count calls and
    // requests from zero.
    testing::MemoryFileSystem files;
    testing::PutHostData(files, testing::MakeHostData(151, {{3, {"Ann", 2100, 0}}}));
    files.SetFolder(c.folder);
    // The identity is given the files so that each request can note how many file calls came
    // before it.
    FakeProcessIdentity identity(c.running_user, c.refusal, &files);
    testing::FixedClock clock;
    const testing::InProcessRun run =
        testing::RunInProcess({"0", testing::kDataPath}, files, clock, identity);

    EXPECT_EQ(run.outcome.exit_status(), c.exit_status);
    // Refusals at start-up end the run with a status alone; a failure is set when a file operation
    // stops the run.
    EXPECT_FALSE(run.outcome.failure().has_value());
    if (!c.last_line.empty()) {
      EXPECT_EQ(LastLine(run.console_text), c.last_line);
      // Only opening and closing the folder are let through, so a listing, a look at a name or a
      // lock would fail the row as well as an open.
      for (const testing::FileCall& call : files.calls()) {
        EXPECT_TRUE(call.kind == testing::CallKind::kOpenFolder ||
                    call.kind == testing::CallKind::kCloseFolder)
            << "a file was touched: " << call.name;
      }
      // Holds for a folder that never opened and for one that was opened and then refused, which
      // must be closed again.
      EXPECT_EQ(files.open_folders(), 0);
    }
    if (c.identity_asked) {
      ASSERT_EQ(identity.requests().size(), 1u);
      // User and group are checked apart: 65534 and 300 for the game's folder.
      EXPECT_EQ(identity.requests()[0].account.user, c.folder.owner.account.user);
      EXPECT_EQ(identity.requests()[0].account.group, c.folder.owner.account.group);
      // Only the folder's open came before.
      EXPECT_EQ(identity.requests()[0].file_calls_before, 1u);
    } else {
      // Covers root on its own folder, and the rows that end before an identity is settled.
      EXPECT_TRUE(identity.requests().empty());
    }
    EXPECT_EQ(files.follows_links(), c.follows_links);
  }
}

}  // namespace
}  // namespace glimrax
