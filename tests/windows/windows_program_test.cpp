// The built glimrax.exe under wine, in cases of Windows' own: the help of
// Windows, console text with CR LF line ends, data paths in Windows form and
// length, a data file that another program holds open without sharing, a
// code past every status, a folder that refuses new files, and runs that
// wait for the lock that another holds one byte past the end of twdata.dat.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "folder/folder_lock.h"
#include "folder_security.h"
#include "gamefiles/io_failure.h"
#include "held_lock.h"
#include "host_files.h"
#include "in_process_run.h"
#include "platform/windows/file_system.h"
#include "platform/windows/system_error.h"
#include "platform/windows/utf16.h"
#include "program_run_raw.h"
#include "system/system_error.h"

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

// The help names the documents beside the program, not a manual page that
// Windows has no reader for, and lists the statuses of Windows.
TEST_F(WindowsProgramTest, HelpNamesTheDocumentsBesideTheProgram) {
  const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"--help"}, {});
  EXPECT_EQ(run.exit_status, 0);
  const std::string& help = run.standard_output;
  EXPECT_NE(help.find("glimrax.html"), std::string::npos) << help;
  EXPECT_EQ(help.find("man glimrax"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  143  "), std::string::npos) << help;
  EXPECT_EQ(help.find("\n  200  "), std::string::npos) << help;
}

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

// A record file that another program (the host game at its work) holds
// open without sharing is waited for as the lock is, with every file closed
// meanwhile; once it is free the run does its whole job.
TEST_F(WindowsProgramTest, ARecordFileHeldOpenWithoutSharingIsWaitedFor) {
  HeldWithoutSharing ships(Data() + "\\ShipFile.dat");
  ASSERT_TRUE(ships.held());
  bool others_free = false;
  const ProgramRun run =
      RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", Data()}, [&](const StartedProgram&) {
        // Past the second after which the waiting run says so. Meanwhile the
        // host game may take its other files as it takes this one: the run holds
        // them only for its tries, a moment every 20 ms.
        ::Sleep(1500);
        for (int attempt = 0; attempt < 50 && !others_free; ++attempt) {
          HeldWithoutSharing players(Data() + "\\twdata.dat");
          others_free = players.held();
          if (!others_free) ::Sleep(3);
        }
        ships.Release();
      });
  EXPECT_TRUE(others_free);
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_NE(run.standard_error.find("Waiting: another program holds " + Data() +
                                    "\\ShipFile.dat open and shares it with no one.\r\n"),
            std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("Player #9 (Ann) had cloaking failer"), std::string::npos)
      << run.standard_error;
}

// Held for longer than the lock's wait, the run gives up with the status of
// a busy folder, having changed nothing; a file that is not there is still
// missing at once. The run is one in the test's process, with real files and
// a clock whose time passes only by the run's pauses.
TEST_F(WindowsProgramTest, ARecordFileHeldForLongerThanTheWaitEndsTheRunWithNothingChanged) {
  const std::vector<unsigned char> ships = ReadFileBytes(Data() + "\\ShipFile.dat");
  const std::vector<unsigned char> messages = ReadFileBytes(Data() + "\\twsmf.dat");
  WindowsFileSystem files;
  FixedClock clock;
  {
    HeldWithoutSharing players(Data() + "\\twdata.dat");
    ASSERT_TRUE(players.held());
    const InProcessRun run = RunInProcess({"0", Data()}, files, clock);
    EXPECT_EQ(run.outcome.exit_status(), 75);
    EXPECT_EQ(clock.ElapsedMicros() / 1'000'000, kLockWaitLimitSeconds);
    const std::string players_path = Data() + "/twdata.dat";
    EXPECT_TRUE(run.console_text.ends_with(
        "Waiting: another program holds " + players_path +
        " open and shares it with no one.\r\nError: " + players_path +
        " is still held open by another program after 30 seconds; nothing was changed.\r\n"))
        << run.console_text;
  }
  EXPECT_EQ(ReadFileBytes(Data() + "\\ShipFile.dat"), ships);
  EXPECT_EQ(ReadFileBytes(Data() + "\\twsmf.dat"), messages);
  EXPECT_FALSE(std::filesystem::exists(WideFromUtf8(Data() + "\\twopeng.dat")));

  ASSERT_NE(::DeleteFileW(WideFromUtf8(Data() + "\\ShipFile.dat").c_str()), 0);
  FixedClock missing_clock;
  const InProcessRun missing = RunInProcess({"0", Data()}, files, missing_clock);
  EXPECT_EQ(missing.outcome.exit_status(), 1);
  EXPECT_EQ(missing_clock.ElapsedMicros(), 0u);
  EXPECT_NE(missing.console_text.find("Error: SHIPFILE.DAT not found."), std::string::npos)
      << missing.console_text;
}

// The log held so when its line is due stops the run with the sharing
// violation's own code, and the line says why.
TEST_F(WindowsProgramTest, ALogHeldOpenWithoutSharingIsToldAndStopsTheRun) {
  const std::string log = Data() + "\\twopeng.dat";
  WriteFileBytes(log, {});
  HeldWithoutSharing held(log);
  ASSERT_TRUE(held.held());
  const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", Data()}, {});
  held.Release();
  EXPECT_EQ(run.exit_status, 32) << run.standard_error;
  EXPECT_EQ(run.standard_output, "Runtime error 032 at 0004:0001.\r\n");
  EXPECT_NE(run.standard_error.find(SystemErrorText(WindowsError(ERROR_SHARING_VIOLATION))),
            std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find(
                "(another program holds the file open and shares it with no one: close it there)"),
            std::string::npos)
      << run.standard_error;
}

// A folder whose security refuses new files takes no log: with none there,
// the run stops before its first message, having changed nothing.
TEST_F(WindowsProgramTest, AFolderThatRefusesNewFilesStopsTheRunBeforeItsFirstMessage) {
  ASSERT_TRUE(DenyAddingFiles(WideFromUtf8(Data())));
  const std::vector<unsigned char> players = ReadFileBytes(Data() + "\\twdata.dat");
  const std::vector<unsigned char> messages = ReadFileBytes(Data() + "\\twsmf.dat");
  const ProgramRun run = RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"1", Data()}, {});
  EXPECT_EQ(run.exit_status, 5) << run.standard_error;
  EXPECT_EQ(run.standard_output, "Runtime error 005 at 0004:0007.\r\n");
  EXPECT_EQ(run.standard_error.find("had cloaking failer"), std::string::npos)
      << run.standard_error;
  EXPECT_EQ(ReadFileBytes(Data() + "\\twdata.dat"), players);
  EXPECT_EQ(ReadFileBytes(Data() + "\\twsmf.dat"), messages);
  EXPECT_FALSE(std::filesystem::exists(WideFromUtf8(Data() + "\\twopeng.dat")));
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
  EXPECT_NE(
      run.standard_error.find("Could not cut the end off " + log + ": " +
                              SystemErrorText(WindowsError(ERROR_USER_MAPPED_FILE)) + ".\r\n"),
      std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("(Win32 error 1224)"), std::string::npos) << run.standard_error;
}

TEST_F(WindowsProgramTest, ARunWaitsForTheLockPastTheEndOfThePlayerFile) {
  HeldLock lock(Data());
  ASSERT_TRUE(lock.held());
  const ProgramRun run =
      RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", Data()}, [&](const StartedProgram&) {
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

// A console close reaches a run as the system delivers it: on a thread that
// the system starts in the run's process at its console control routine. The
// run acts on it where it acts on a break, here in the lock's wait, and ends
// as SIGTERM ends a run elsewhere: status 143, what the README promises.
TEST_F(WindowsProgramTest, AConsoleCloseEndsARunWaitingForTheLockWithStatus143) {
  // Through void*: a FARPROC takes no arguments, the routine takes the event.
  const auto control_routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
  ASSERT_NE(control_routine, nullptr);
  HeldLock lock(Data());
  ASSERT_TRUE(lock.held());
  bool delivered = false;
  const ProgramRun run =
      RunProgramRaw(GLIMRAX_WINDOWS_PROGRAM, {"0", Data()}, [&](const StartedProgram& started) {
        // Its handlers stand once it waits for the lock.
        ASSERT_TRUE(started.SaysWithin("Waiting:", 10000));
        HANDLE event_thread = ::CreateRemoteThread(
            started.process, nullptr, 0, control_routine,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(CTRL_CLOSE_EVENT)), 0, nullptr);
        delivered = event_thread != nullptr;
        if (delivered) ::CloseHandle(event_thread);
        // A run that the event did not end ends with the lock.
        if (::WaitForSingleObject(started.process, 5000) != WAIT_OBJECT_0) lock.Release();
      });
  ASSERT_TRUE(delivered);
  EXPECT_EQ(run.exit_status, 143) << run.standard_error;
  EXPECT_EQ(run.standard_output, "");
}

}  // namespace
}  // namespace glimrax::testing
