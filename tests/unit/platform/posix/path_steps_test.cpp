// The system's file system taking a path one name at a time, as root's run
// takes its data path: the steps it offers to the rule (each folder and
// link with its owner, a link leading into the root folder or into the one
// that holds it, ".." into the folder above), the folder it ends in, the
// failures of a path that leads nowhere, and no descriptor left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "system/start_up.h"

namespace glimrax::testing {
namespace {

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// A step as the test writes it: "from -> to", a link marked by "@".
std::string Shown(const PathStep& step) {
  const auto entry = [](const PathStep::Entry& e) { return e.path + (e.is_link ? "@" : ""); };
  return entry(step.from) + " -> " + entry(step.to);
}

class PathSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Path("a/b"));
    std::filesystem::create_symlink("a/b", Path("relative"));
    std::filesystem::create_symlink(Path("a"), Path("absolute"));
    std::filesystem::create_symlink("loop", Path("loop"));
    WriteFileBytes(Path("file"), {'x'});
  }
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }

  // The steps offered on the way to `path` after the test's own folder is
  // reached (the folders above it are the system's), and the outcome.
  std::vector<std::string> Take(const std::string& path, FolderResult& opened,
                                const std::string& refused_into = "") {
    std::vector<std::string> steps;
    bool inside = false;
    opened = files_->OpenFolderStepByStep(path, [&](const PathStep& step) {
      inside = inside || step.from.path == folder_.path();
      if (inside) steps.push_back(Shown(step));
      return step.to.path != refused_into;
    });
    return steps;
  }

  TemporaryFolder folder_;
  std::unique_ptr<FileSystem> files_ = MakeSystemParts().files;
};

TEST_F(PathSteps, EachFolderAndLinkOnTheWayIsOfferedWithWhereItLeads) {
  const std::string t = folder_.path();
  const struct {
    const char* label;
    std::string path;
    std::string folder;  // where it ends
    std::vector<std::string> steps;
  } cases[] = {
      {"a relative link, then up and down again",
       t + "/relative/../b/",
       t + "/a/b",
       {t + " -> " + t + "/relative@", t + "/relative@ -> " + t, t + " -> " + t + "/a",
        t + "/a -> " + t + "/a/b", t + "/a/b -> " + t + "/a", t + "/a -> " + t + "/a/b"}},
      // The test's folder is made in /tmp.
      {"an absolute link, which leads into the root folder",
       t + "/absolute/./b",
       t + "/a/b",
       {t + " -> " + t + "/absolute@", t + "/absolute@ -> /", "/ -> /tmp", "/tmp -> " + t,
        t + " -> " + t + "/a", t + "/a -> " + t + "/a/b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int descriptors = OpenDescriptors();
    FolderResult opened;
    EXPECT_EQ(Take(c.path, opened), c.steps);
    ASSERT_TRUE(opened.error.ok());
    EXPECT_EQ(opened.identity, IdentityOf(c.folder));
    EXPECT_EQ(opened.owner.account.user, ::geteuid());
    EXPECT_TRUE(opened.owner.runner);
    EXPECT_TRUE(files_->CloseFolder(opened.folder).ok());
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST_F(PathSteps, ARelativePathStartsInTheWorkingFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  FolderResult opened;
  std::vector<std::string> steps;
  opened = files_->OpenFolderStepByStep("relative/..//", [&](const PathStep& step) {
    steps.push_back(Shown(step));
    return true;
  });
  std::filesystem::current_path(before);
  EXPECT_EQ(steps, (std::vector<std::string>{". -> relative@", "relative@ -> .", ". -> a",
                                             "a -> a/b", "a/b -> a"}));
  ASSERT_TRUE(opened.error.ok());
  EXPECT_EQ(opened.identity, IdentityOf(folder_.path() + "/a"));
  EXPECT_TRUE(files_->CloseFolder(opened.folder).ok());
}

TEST_F(PathSteps, APathThatLeadsNowhereOrIsRefusedOpensNothing) {
  const struct {
    const char* label;
    std::string path;
    std::string refused_into;
    ErrorKind error;
  } cases[] = {
      {"a missing name", Path("missing/"), "", ErrorKind::kNotFound},
      {"a file on the way", Path("file/"), "", ErrorKind::kNotAFolder},
      {"a link to itself", Path("loop/"), "", ErrorKind::kLoop},
      {"a step refused", Path("relative/"), Path("a"), ErrorKind::kDenied},
      {"a link's step refused", Path("absolute/"), "/", ErrorKind::kDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int descriptors = OpenDescriptors();
    FolderResult opened;
    Take(c.path, opened, c.refused_into);
    EXPECT_EQ(opened.error.kind, c.error);
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

}  // namespace
}  // namespace glimrax::testing
