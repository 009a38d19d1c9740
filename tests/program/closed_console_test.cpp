// The built program with a console that takes nothing: a pipe with no
// reader, /dev/full, or no standard streams at all. The run must go on as
// with a working console, and nothing meant for the console may reach a
// data file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "partial_pass.h"
#include "program_process.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// A pipe whose read end is closed before the program starts.
struct ReaderlessPipe {
  ReaderlessPipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    write_end = ends[1];
  }
  ~ReaderlessPipe() { ::close(write_end); }
  int write_end = -1;
};

TEST(ClosedConsole, TheRunCompletesWhenNobodyReadsTheConsoleOrTheErrorLine) {
  const TemporaryFolder folder(Storage::kMemory);
  const std::string data = folder.path() + "/data";
  const HostData host = AllCloaked();
  const int failures = static_cast<int>(EffectsAtProbZero(host).size());
  PutHostFolder(data, host, true);
  {
    const ReaderlessPipe console;
    const ProcessEnd end = WaitForProgram(
        StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, console.write_end}));
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exit_status, 0);
  }
  PassProgress progress = CheckStoppedPass(data, host, true, false);
  EXPECT_EQ(progress.records, failures);

  // A console on a device that takes nothing.
  std::filesystem::remove_all(data);
  PutHostFolder(data, host, true);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const ProcessEnd end =
      WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, kNullDevice, full}));
  ::close(full);
  EXPECT_EQ(end.exit_status, 0);
  progress = CheckStoppedPass(data, host, true, false);
  EXPECT_EQ(progress.records, failures);
  EXPECT_EQ(progress.lines, failures);
  EXPECT_EQ(progress.posts, failures);

  // The error line too finds no reader; the status still tells the failure.
  std::filesystem::remove_all(data);
  PutHostFolder(data, host, false);
  std::filesystem::create_directory(data + "/twopeng.dat");
  const ReaderlessPipe output;
  const ReaderlessPipe console;
  const ProcessEnd stopped = WaitForProgram(StartProgram(
      GLIMRAX_PROGRAM, {"0", data}, {kNullDevice, output.write_end, console.write_end}));
  EXPECT_EQ(stopped.signal, 0);
  EXPECT_EQ(stopped.exit_status, 5);
}

TEST(ClosedConsole, StandardStreamsClosedAtStartNeverLeadConsoleTextIntoTheDataFiles) {
  // Started with no standard streams at all, the program must not let the
  // data files take their numbers, or the console text and the error line
  // would be written into them.
  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  const HostData host = TwoCloaked();
  const StandardStreams none{kClosedStream, kClosedStream, kClosedStream};
  PutHostFolder(data, host, true);
  ProcessEnd end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", data}, none));
  EXPECT_EQ(end.exit_status, 0);
  PassProgress progress = CheckStoppedPass(data, host, true, false);
  EXPECT_EQ(progress.posts, 2);
  EXPECT_EQ(progress.records, 2);

  // A run that stops has an error line to write as well.
  std::filesystem::remove_all(data);
  PutHostFolder(data, host, false);
  std::filesystem::create_directory(data + "/twopeng.dat");
  end = WaitForProgram(StartProgram(GLIMRAX_PROGRAM, {"0", data}, none));
  EXPECT_EQ(end.exit_status, 5);
  progress = CheckStoppedPass(data, host, false, false);
  EXPECT_EQ(progress.posts, 0);
  EXPECT_EQ(progress.records, 0);
}

// In a mount namespace of its own, /dev as a nodev file system, where
// /dev/null is there but cannot be opened; then `command`.
std::vector<std::string> WithoutOpenableDevNull(const std::string& command) {
  return {"-m", "sh", "-c",
          "mount -t tmpfs -o nodev tmpfs /dev && mknod -m 666 /dev/null c 1 3 && " + command};
}

TEST(ClosedConsole, StandardStreamsClosedWhereDevNullCannotBeOpenedNeverLeadToADataFile) {
  constexpr char kUnshare[] = "/usr/bin/unshare";
  if (::geteuid() != 0 || ::access(kUnshare, X_OK) != 0) {
    GTEST_SKIP() << "needs root and unshare(1) for a mount namespace";
  }
  const ProcessEnd probe =
      WaitForProgram(StartProgram(kUnshare, WithoutOpenableDevNull("! head -c 0 /dev/null 2>&-")));
  if (probe.exit_status != 0) GTEST_SKIP() << "no mount namespace with a nodev /dev here";

  const TemporaryFolder folder;
  const std::string data = folder.path() + "/data";
  std::vector<std::string> words = WithoutOpenableDevNull("exec \"$0\" 0 \"$1\" <&- >&- 2>&-");
  words.insert(words.end(), {GLIMRAX_PROGRAM, data});

  // Enough failures that console text goes out in the middle of the pass.
  const HostData host = AllCloaked();
  const int failures = static_cast<int>(EffectsAtProbZero(host).size());
  PutHostFolder(data, host, true);
  ProcessEnd end = WaitForProgram(StartProgram(kUnshare, words));
  EXPECT_EQ(end.exit_status, 0);
  PassProgress progress = CheckStoppedPass(data, host, true, false);
  EXPECT_EQ(progress.posts, failures);
  EXPECT_EQ(progress.records, failures);

  // A run that stops has its error line to write while the files are open.
  std::filesystem::remove_all(data);
  PutHostFolder(data, host, false);
  std::filesystem::create_directory(data + "/twopeng.dat");
  end = WaitForProgram(StartProgram(kUnshare, words));
  EXPECT_EQ(end.exit_status, 5);
  progress = CheckStoppedPass(data, host, false, false);
  EXPECT_EQ(progress.posts, 0);
  EXPECT_EQ(progress.records, 0);
}

// A root folder that user 65534 may pass through but not read, with no /dev
// at all: in a mount namespace of its own, a tmpfs of mode 0711 holding the
// system's programs and libraries, /proc, the program's folder and the data
// folder (as /data), entered with chroot. Then the program as user 65534,
// with `streams` ("<&- >&- 2>&-" to close all three).
std::vector<std::string> InARootThatCannotBeRead(const std::string& root, const std::string& data,
                                                 const std::string& streams) {
  const std::string program_folder = std::filesystem::path(GLIMRAX_PROGRAM).parent_path();
  const std::string script =
      "set -e; root=\"$0\"; mount -t tmpfs -o mode=0755 tmpfs \"$root\"; "
      "mkdir -p \"$root/usr\" \"$root/proc\" \"$root/data\" \"$root$1\"; "
      "mount --bind /usr \"$root/usr\"; "
      "for d in bin lib lib64; do "
      "if [ -L /$d ]; then ln -s \"$(readlink /$d)\" \"$root/$d\"; "
      "elif [ -d /$d ]; then mkdir \"$root/$d\"; mount --bind /$d \"$root/$d\"; fi; done; "
      "mount --bind \"$1\" \"$root$1\"; mount --bind \"$2\" \"$root/data\"; "
      "mount -t proc proc \"$root/proc\"; chmod 0711 \"$root\"; "
      "exec chroot \"$root\" /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- "
      "\"$3\" 0 /data " +
      streams;
  return {"-m", "sh", "-c", script, root, program_folder, data, GLIMRAX_PROGRAM};
}

TEST(ClosedConsole, StandardStreamsClosedWhereNeitherDevNullNorTheRootOpensRefuseTheRun) {
  constexpr char kUnshare[] = "/usr/bin/unshare";
  if (::geteuid() != 0 || ::access(kUnshare, X_OK) != 0) {
    GTEST_SKIP() << "needs root and unshare(1) for a mount namespace";
  }
  const HostData host = TwoCloaked();
  const struct {
    const char* label;
    const char* streams;
    int exit_status;
    int records;
  } cases[] = {
      // The same root with the streams open: the run does its whole job.
      {"standard streams open", "", 0, 2},
      {"standard streams closed", "<&- >&- 2>&-", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TemporaryFolder folder;
    const std::string data = folder.path() + "/data";
    const std::string root = folder.path() + "/root";
    PutHostFolder(data, host, true);
    std::filesystem::create_directory(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
      ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);

    const ProcessEnd end =
        WaitForProgram(StartProgram(kUnshare, InARootThatCannotBeRead(root, data, c.streams)));
    EXPECT_EQ(end.exit_status, c.exit_status);
    const PassProgress progress = CheckStoppedPass(data, host, true, false);
    EXPECT_EQ(progress.posts, c.records);
    EXPECT_EQ(progress.records, c.records);
  }
}

}  // namespace
}  // namespace glimrax::testing
