// The console device on Windows: standard error, rendered for the console
// when it is one, with the output code page 437 for the run; plain text with
// CR LF line ends on a file or a pipe. The console's colours and code page
// belong to every program on it, so both are put back at the end.
#include "system/console_device.h"

#include <io.h>
#include <windows.h>

#include <atomic>

#include "platform/windows/console_screen.h"
#include "system/standard_streams.h"

namespace glimrax {
namespace {

constexpr UINT kCodePage437 = 437;

// Set once before any handler can run; read by Restore only.
HANDLE g_console = nullptr;
WORD g_saved_attributes = 0;
UINT g_saved_code_page = 0;
// The run's thread and a console event's thread may both restore.
std::atomic<bool> g_restored{false};

HANDLE StandardErrorHandle() { return reinterpret_cast<HANDLE>(::_get_osfhandle(kStandardError)); }

void Restore() {
  if (g_console == nullptr || g_restored.exchange(true)) return;
  ::SetConsoleTextAttribute(g_console, g_saved_attributes);
  if (g_saved_code_page != 0) ::SetConsoleOutputCP(g_saved_code_page);
}

}  // namespace

ConsoleDevice OpenConsoleDevice(bool plain_text) {
  ConsoleDevice device{false, 80, false, false};
  const HANDLE stream = StandardErrorHandle();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (stream == INVALID_HANDLE_VALUE || ::GetConsoleScreenBufferInfo(stream, &info) == 0) {
    return device;
  }
  device.is_terminal = true;
  device.sequences = !plain_text;
  if (info.dwSize.X > 0) device.columns = info.dwSize.X;
  g_console = stream;
  g_saved_attributes = info.wAttributes;
  g_saved_code_page = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(kCodePage437);
  return device;
}

std::unique_ptr<TextScreen> MakeTerminalScreen(const ConsoleDevice& device) {
  return std::make_unique<WindowsConsoleScreen>(StandardErrorHandle(), device.columns,
                                                device.sequences);
}

// A Windows console has no foreground job: every program on it reads it.
void DiscardKeysTypedAhead() {
  HANDLE keyboard = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (keyboard != nullptr && keyboard != INVALID_HANDLE_VALUE &&
      ::GetConsoleMode(keyboard, &mode) != 0) {
    ::FlushConsoleInputBuffer(keyboard);
  }
}

void RestoreTerminal() { Restore(); }

void RestoreTerminalAtSignal() { Restore(); }

}  // namespace glimrax
