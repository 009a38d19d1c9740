// The built glimrax.exe under wine, in cases of Windows' own: console text
// with CR LF line ends, data paths in Windows form, a data file that another
// program holds open without sharing, and a run that waits for the lock that
// another holds one byte past the end of twdata.dat.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gamefiles/io_failure.h"
#include "gamefiles/system_error.h"
#include "held_lock.h"
#include "host_files.h"
#include "platform/windows/utf16.h"
#include "platform/windows/win32_error.h"
#include "platform/windows/windows_file_system.h"
#include "program_run_raw.h"

namespace glimrax::testing {
namespace {

class WindowsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CreateDirectoryW(WideFromUtf8(Data()).c_str(), nullptr);
    const HostData data = MakeHostData(151, {{9, {"Ann", 2500, 0}}});
    WriteFileBytes(Data() + "\\twdata.dat", data.players);
    WriteFileBytes(Data() + "\\twsmf.dat", data.messages);
    WriteFileBytes(Data() + "\\ShipFile.dat", data.ships);
  }
  std::string Data() const { return folder_.path() + "\\game"; }

  TemporaryFolder folder_;
};

TEST_F(WindowsProgramTest, ConsoleTextEndsEachLineWithCrLf) {
  const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", Data()}, {});
  EXPECT_EQ(run.exit_status, 0);
  std::string expected_banner;
  for (const char c : kPlainBanner)
    expected_banner += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(run.standard_error.rfind(expected_banner, 0), 0u) << run.standard_error;
  for (std::size_t at = run.standard_error.find('\n'); at != std::string::npos;
       at = run.standard_error.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(run.standard_error[at - 1], '\r') << at;
  }
}

TEST_F(WindowsProgramTest, TakesDataPathsInWindowsForm) {
  for (const std::string& path : {Data(), Data() + "\\", Data() + "/"}) {
    SCOPED_TRACE(path);
    const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", path}, {});
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  }
}

// The limit counts a name as Windows does, in UTF-16 units: a folder of 44
// characters, 40 of them "é" (84 bytes of UTF-8), is well within it; one of
// 67 "é" with its "\\" is one past it, and the line says 68.
TEST_F(WindowsProgramTest, TheDataPathIsCountedInUtf16Units) {
  std::string accents;
  for (int i = 0; i < 67; ++i) accents += "\xC3\xA9";
  const std::string fits = "game" + accents.substr(0, 80);
  // Named from the test's folder, so that the path is no longer than its name.
  const std::filesystem::path started_in = std::filesystem::current_path();
  std::filesystem::current_path(WideFromUtf8(folder_.path()));
  std::filesystem::rename(WideFromUtf8(Data()), WideFromUtf8(fits));
  const ProgramRun accepted = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", fits}, {});
  const ProgramRun refused = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", accents}, {});
  std::filesystem::current_path(started_in);
  EXPECT_EQ(accepted.exit_status, 0) << accepted.standard_error;
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.standard_error.find("Error: the data path is too long.\r\nThe data folder may "
                                        "have at most 67 characters with its final \\, so that "
                                        "every file name in it stays within 79; this one has 68."),
            std::string::npos)
      << refused.standard_error;
}

// A record file held so at the start is refused as one that cannot be opened
// (status 1), the log held so when its line is due stops the run with the
// sharing violation's own code; either way the line says why.
TEST_F(WindowsProgramTest, AFileHeldOpenWithoutSharingIsToldAndStopsTheRun) {
  const std::string sharing_violation =
      SystemErrorText(SystemErrorFromWin32(ERROR_SHARING_VIOLATION));
  const struct {
    const char* held;
    int exit_status;
    const char* error_line;
  } cases[] = {
      {"ShipFile.dat", 1, ""},
      {"twopeng.dat", 32, "Runtime error 032 at 0004:0001.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    const std::string held = Data() + "\\" + c.held;
    // The log is made empty to be held; the record files are there.
    if (!std::filesystem::exists(std::filesystem::path(WideFromUtf8(held))))
      WriteFileBytes(held, {});
    HANDLE holder = ::CreateFileW(WideFromUtf8(held).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", Data()}, {});
    ::CloseHandle(holder);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.standard_error;
    EXPECT_EQ(run.standard_output, c.error_line);
    EXPECT_NE(run.standard_error.find(sharing_violation), std::string::npos) << run.standard_error;
    EXPECT_NE(
        run.standard_error.find(
            "(another program holds the file open and shares it with no one: close it there)"),
        std::string::npos)
        << run.standard_error;
  }
}

// A log that another program maps cannot be cut (ERROR_USER_MAPPED_FILE,
// 1224): a code past every status, which becomes the general failure, with
// the Win32 code and the system's words in the line before.
TEST_F(WindowsProgramTest, AWin32CodePastEveryStatusStopsTheRunWithTheGeneralFailure) {
  const std::string log = Data() + "\\twopeng.dat";
  const std::string text = "An old line\r\n\x1a";
  WriteFileBytes(log, {text.begin(), text.end()});
  HANDLE file = ::CreateFileW(WideFromUtf8(log).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"1", Data()}, {});
  ::UnmapViewOfFile(view);
  ::CloseHandle(mapping);
  ::CloseHandle(file);
  EXPECT_EQ(run.exit_status, 162) << run.standard_error;
  EXPECT_EQ(run.standard_output, "Runtime error 162 at 0004:0006.\r\n");
  EXPECT_NE(run.standard_error.find("Could not cut the end off " + log + ": " +
                                    SystemErrorText(SystemErrorFromWin32(ERROR_USER_MAPPED_FILE)) +
                                    ".\r\n"),
            std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("(Win32 error 1224)"), std::string::npos) << run.standard_error;
}

TEST_F(WindowsProgramTest, ARunWaitsForTheLockPastTheEndOfThePlayerFile) {
  HeldLock lock(Data());
  ASSERT_TRUE(lock.held());
  const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", Data()}, [&] {
    // Past the second after which the waiting run says so; meanwhile the
    // records stay free to read and write.
    ::Sleep(1500);
    char record[100];
    DWORD moved = 0;
    OVERLAPPED at{};
    at.Offset = 1000;
    EXPECT_NE(::ReadFile(lock.file(), record, sizeof record, &moved, &at), 0);
    EXPECT_NE(::WriteFile(lock.file(), record, sizeof record, &moved, &at), 0);
    lock.Release();
  });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.standard_error.find("Waiting: another run, or a script, holds the lock on"),
            std::string::npos)
      << run.standard_error;
}

}  // namespace
}  // namespace glimrax::testing
