// The Windows console: what the console writes, read back cell by cell from a
// screen buffer; the colours and code page put back at the end; the console
// events handed over from the system's thread; and a Ctrl-C that the console
// delivers to a waiting run. The cases that need a console skip, saying so,
// when the test has none (wine with its standard streams on pipes); ctest
// runs them on a pseudo-terminal, where wine gives one.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "held_lock.h"
#include "host_files.h"
#include "platform/windows/console_events.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/file_system.h"
#include "platform/windows/utf16.h"
#include "program_run.h"
#include "program_run_raw.h"
#include "system/console_device.h"
#include "system/ending_events.h"
#include "system/keyboard_break.h"

namespace glimrax::testing {
namespace {

constexpr char kNoConsole[] = "no console here (wine with its standard streams on pipes)";

const EventFlag kNoBreak{0};
void NoBreakAction() {}

struct Cell {
  wchar_t glyph;
  WORD attribute;
  bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "U+" << std::hex << static_cast<int>(cell.glyph) << "/0x"
             << static_cast<int>(cell.attribute) << std::dec;
}

// A game whose one player the run tells of, in `folder`'s "game".
std::string MakeGame(const TemporaryFolder& folder) {
  const std::string data = folder.path() + "\\game";
  ::CreateDirectoryW(WideFromUtf8(data).c_str(), nullptr);
  const HostData host = MakeHostData(151, {{9, {"Ann", 2500, 0}}});
  WriteFileBytes(data + "\\twdata.dat", host.players);
  WriteFileBytes(data + "\\twsmf.dat", host.messages);
  WriteFileBytes(data + "\\ShipFile.dat", host.ships);
  return data;
}

// Starts glimrax.exe on `data` with its console text on `console_text`, and
// with the console of this test, so that the console's events reach it.
PROCESS_INFORMATION StartOnThisConsole(const std::string& data, HANDLE console_text,
                                       HANDLE error_line) {
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = error_line;
  start.hStdError = console_text;
  std::wstring command =
      L"\"" + WideFromUtf8(GLIMRAX_WINDOWS_PROGRAM) + L"\" 0 \"" + WideFromUtf8(data) + L"\"";
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                       &process) == 0) {
    process.hProcess = nullptr;
  }
  return process;
}

HANDLE InheritableFile(const std::wstring& path, DWORD disposition) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, disposition, 0, nullptr);
}

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE) GTEST_SKIP() << kNoConsole;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_NE(::GetConsoleScreenBufferInfo(buffer_, &info), 0);
    width_ = info.dwSize.X;
    saved_code_page_ = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(437);
  }
  void TearDown() override {
    if (buffer_ == INVALID_HANDLE_VALUE) return;
    ::SetConsoleOutputCP(saved_code_page_);
    ::CloseHandle(buffer_);
  }

  std::vector<Cell> Row(int row, int count) const {
    std::vector<wchar_t> glyphs(static_cast<std::size_t>(count));
    std::vector<WORD> attributes(static_cast<std::size_t>(count));
    DWORD got = 0;
    const COORD at{0, static_cast<SHORT>(row)};
    ::ReadConsoleOutputCharacterW(buffer_, glyphs.data(), static_cast<DWORD>(count), at, &got);
    ::ReadConsoleOutputAttribute(buffer_, attributes.data(), static_cast<DWORD>(count), at, &got);
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < glyphs.size(); ++i) cells.push_back({glyphs[i], attributes[i]});
    return cells;
  }
  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(buffer_, &info);
    return info.dwCursorPosition;
  }

  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  int width_ = 0;
  UINT saved_code_page_ = 0;
};

// Each attribute byte is the cell's attribute as it is, blink as the bright
// background; bytes show as their code page 437 glyphs, the codes the
// console would act on (a player's name may hold them) as theirs too.
TEST_F(WindowsConsoleTest, CellsTakeTheAttributeByteAndTheGlyphsOfCodePage437) {
  WindowsConsoleScreen screen(buffer_, width_);
  Console console(screen, &kNoBreak, NoBreakAction);
  console.SetTextColor(14);
  console.SetTextBackground(1);
  console.ConsoleWrite("A\xb0\xe9");
  console.SetTextColor(15 + 16);
  console.SetTextBackground(4);
  console.ConsoleWriteLineOfGlyphs(std::string("\x01\x07\x0a\x0d", 4) + "\x7f");
  console.SetTextColor(7);
  console.SetTextBackground(0);
  console.ConsoleWriteLine("z");
  const std::vector<Cell> expected = {{L'A', 0x1E},   {0x2591, 0x1E}, {0x0398, 0x1E},
                                      {0x263A, 0xCF}, {0x2022, 0xCF}, {0x25D9, 0xCF},
                                      {0x266A, 0xCF}, {0x2302, 0xCF}};
  EXPECT_EQ(Row(0, 8), expected);
  EXPECT_EQ(Row(1, 1), (std::vector<Cell>{{L'z', 0x07}}));
  EXPECT_EQ(Cursor().X, 0);
  EXPECT_EQ(Cursor().Y, 2);
}

// A line as wide as the console and one more glyph: the glyph starts the
// next row, and the line end after it leaves no empty row. A bare line
// feed keeps the column, as on a terminal.
TEST_F(WindowsConsoleTest, WrapsAtTheConsolesWidthAndALineFeedKeepsTheColumn) {
  WindowsConsoleScreen screen(buffer_, width_);
  Console console(screen, &kNoBreak, NoBreakAction);
  console.ConsoleWriteLine(std::string(static_cast<std::size_t>(width_), 'w') + "x");
  console.ConsoleWriteLine("abc\ndef");
  EXPECT_EQ(Row(0, 1)[0].glyph, L'w');
  EXPECT_EQ(Row(1, 1)[0].glyph, L'x');
  EXPECT_EQ(Row(2, 3)[0].glyph, L'a');
  EXPECT_EQ(Row(3, 6)[3].glyph, L'd');
  EXPECT_EQ(Cursor().Y, 4);
}

// A line feed on the last row scrolls the buffer up, and the console fills
// the row it brings in with the attribute in force: the line feed's colours,
// as on a terminal, not those of the text before it. (Wine fills that row
// with 0x07 whatever is in force, so the test reads the attribute in force.)
TEST_F(WindowsConsoleTest, ALineFeedThatScrollsBringsInItsOwnColours) {
  // Three rows: the window first, which must fit in the buffer.
  const SMALL_RECT window{0, 0, static_cast<SHORT>(width_ - 1), 2};
  ASSERT_NE(::SetConsoleWindowInfo(buffer_, TRUE, &window), 0);
  ASSERT_NE(::SetConsoleScreenBufferSize(buffer_, COORD{static_cast<SHORT>(width_), 3}), 0);
  WindowsConsoleScreen screen(buffer_, width_);
  Console console(screen, &kNoBreak, NoBreakAction);
  console.SetTextColor(14);
  console.SetTextBackground(1);
  console.ConsoleWriteLine("a");
  console.ConsoleWriteLine("b");
  console.ConsoleWrite("c");
  console.SetTextBackground(4);
  console.ConsoleWriteLine("");
  EXPECT_EQ(Row(0, 1), (std::vector<Cell>{{L'b', 0x1E}}));
  EXPECT_EQ(Row(1, 1), (std::vector<Cell>{{L'c', 0x1E}}));
  EXPECT_EQ(Cursor().Y, 2);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_NE(::GetConsoleScreenBufferInfo(buffer_, &info), 0);
  EXPECT_EQ(info.wAttributes, 0x4E);
}

// Standard error is the console here: the run takes code page 437 for its
// time and puts the code page and the colours back at its end.
TEST_F(WindowsConsoleTest, TheDeviceSetsCodePage437AndPutsTheConsoleBack) {
  HANDLE standard_error = ::GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (::GetConsoleScreenBufferInfo(standard_error, &before) == 0) {
    GTEST_SKIP() << "standard error is no console here";
  }
  ::SetConsoleOutputCP(850);
  const ConsoleDevice device = OpenConsoleDevice(false);
  EXPECT_TRUE(device.is_terminal);
  EXPECT_EQ(device.columns, before.dwSize.X);
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
  WindowsConsoleScreen screen(reinterpret_cast<void*>(standard_error), device.columns);
  screen.PutGlyph('-', 0x4E);
  screen.Present();
  RestoreTerminal();
  CONSOLE_SCREEN_BUFFER_INFO after{};
  ::GetConsoleScreenBufferInfo(standard_error, &after);
  EXPECT_EQ(::GetConsoleOutputCP(), 850u);
  EXPECT_EQ(after.wAttributes, before.wAttributes);
}

// The test's own handler of the Ctrl-C that it sends: it lets the test go
// on. A function of Windows' calling convention (WINAPI), which on 32-bit
// Windows no lambda has.
BOOL WINAPI LetCtrlCPass(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

// A run that waits for the lock ends at a Ctrl-C that the console delivers
// to every program on it, with "^C" and status 255.
TEST_F(WindowsConsoleTest, ACtrlCEndsARunWaitingForTheLock) {
  const TemporaryFolder folder;
  const std::string data = MakeGame(folder);
  HeldLock lock(data);
  ASSERT_TRUE(lock.held());
  const std::wstring error_path = WideFromUtf8(folder.path() + "\\err");
  HANDLE error_file = InheritableFile(error_path, CREATE_ALWAYS);
  PROCESS_INFORMATION process = StartOnThisConsole(data, error_file, error_file);
  ASSERT_NE(process.hProcess, nullptr);
  // The break reaches this test too.
  ::SetConsoleCtrlHandler(LetCtrlCPass, TRUE);
  // Only once the run says it waits, not after a guessed time: under load a
  // break may else come at any moment of the run's start-up, where wine's
  // thread for the event can break wine's own heap (seen: a few runs in a
  // thousand with a break at a random moment; none in a thousand with the
  // break in the lock's wait).
  const bool waiting =
      StartedProgram{process.hProcess, folder.path() + "\\err"}.SaysWithin("Waiting:", 10000);
  const bool delivered = waiting && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
  const bool ended = ::WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
  if (!ended) ::TerminateProcess(process.hProcess, 1);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(error_file);
  lock.Release();
  ASSERT_TRUE(waiting);
  if (!delivered) GTEST_SKIP() << "wine delivered no Ctrl-C here";
  ASSERT_TRUE(ended);
  EXPECT_EQ(status, 255u);
  std::string text(4096, '\0');
  HANDLE written = ::CreateFileW(error_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  DWORD got = 0;
  ::ReadFile(written, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  ::CloseHandle(written);
  text.resize(got);
  EXPECT_TRUE(text.ends_with("^C\r\n")) << text;
}

// The run on the console itself: the banner in its colours, and the
// console's code page and colours as they were once it has ended. Asked for
// plain text, by the same rule as on every system (NO_COLOR, or TERM=dumb),
// the run leaves the console's own colours in every cell.
TEST_F(WindowsConsoleTest, ARunOnTheConsoleShowsItsColoursAndPutsTheConsoleBack) {
  HANDLE screen = InheritableFile(L"CONOUT$", OPEN_EXISTING);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  const struct {
    const wchar_t* variable;
    const wchar_t* value;
    bool colours;
  } cases[] = {{L"TERM", nullptr, true}, {L"TERM", L"dumb", false}, {L"NO_COLOR", L"1", false}};
  // The machine that runs the tests may ask for plain text itself.
  ::SetEnvironmentVariableW(L"NO_COLOR", nullptr);
  ::SetEnvironmentVariableW(L"TERM", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.variable) + "=" + (c.value ? Utf8FromWide(c.value) : ""));
    ::SetEnvironmentVariableW(c.variable, c.value);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    ASSERT_NE(::GetConsoleScreenBufferInfo(screen, &before), 0);
    const UINT code_page_before = ::GetConsoleOutputCP();
    const TemporaryFolder folder;
    const std::string data = MakeGame(folder);
    HANDLE error_line = InheritableFile(WideFromUtf8(folder.path() + "\\out"), CREATE_ALWAYS);
    PROCESS_INFORMATION process = StartOnThisConsole(data, screen, error_line);
    ::SetEnvironmentVariableW(c.variable, nullptr);
    ASSERT_NE(process.hProcess, nullptr);
    ::WaitForSingleObject(process.hProcess, 10000);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(error_line);
    EXPECT_EQ(status, 0u);
    CONSOLE_SCREEN_BUFFER_INFO after{};
    ::GetConsoleScreenBufferInfo(screen, &after);
    EXPECT_EQ(::GetConsoleOutputCP(), code_page_before);
    EXPECT_EQ(after.wAttributes, before.wAttributes);
    // The attribute of the first cell of the last row that starts with
    // `text`: the runs before this one stand above it.
    const auto attribute_of = [&](std::wstring_view text) -> int {
      for (SHORT row = after.dwCursorPosition.Y; row >= 0; --row) {
        std::wstring glyphs(text.size(), L'\0');
        WORD attribute = 0;
        DWORD got = 0;
        ::ReadConsoleOutputCharacterW(screen, glyphs.data(), static_cast<DWORD>(glyphs.size()),
                                      COORD{0, row}, &got);
        ::ReadConsoleOutputAttribute(screen, &attribute, 1, COORD{0, row}, &got);
        if (glyphs == text) return attribute;
      }
      return -1;
    };
    const int plain = before.wAttributes;
    EXPECT_EQ(attribute_of(L"Glimrax v1.01"), c.colours ? 0x01 : plain);
    EXPECT_EQ(attribute_of(L"Random cloak failures"), c.colours ? 0x09 : plain);
    EXPECT_EQ(attribute_of(L"Probability of cloak failer"), c.colours ? 0x0C : plain);
  }
  ::CloseHandle(screen);
}

// The handlers run on the system's thread: what they note there is what
// the run then reads.
TEST(ConsoleEventsTest, EachHandlerNotesItsOwnEventsForTheRun) {
  bool break_taken_as_ending = true;
  bool close_taken_as_break = true;
  std::thread system_thread([&] {
    break_taken_as_ending = NoteEndingEvent(CTRL_C_EVENT);
    close_taken_as_break = NoteKeyboardBreakEvent(CTRL_CLOSE_EVENT);
  });
  system_thread.join();
  EXPECT_FALSE(break_taken_as_ending);
  EXPECT_FALSE(close_taken_as_break);
  EXPECT_EQ(*KeyboardBreakFlag(), 0);
  EXPECT_EQ(*EndingEventFlag(), 0);

  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
    std::thread handler([event] { EXPECT_TRUE(NoteKeyboardBreakEvent(event)); });
    handler.join();
    EXPECT_EQ(*KeyboardBreakFlag(), 1);
  }
  for (const DWORD event :
       {DWORD{CTRL_SHUTDOWN_EVENT}, DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}}) {
    std::thread handler([event] { EXPECT_TRUE(NoteEndingEvent(event)); });
    handler.join();
    EXPECT_EQ(*EndingEventFlag(), SIGTERM);
  }
}

}  // namespace
}  // namespace glimrax::testing
