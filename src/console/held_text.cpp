#include "console/held_text.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "console/ending_signals.h"
#include "console/write_all.h"

namespace glimrax {
namespace {

// What the handler knows of the held text. Only ever set from the run.
HeldText* volatile g_kept = nullptr;
volatile std::sig_atomic_t g_writing_out = 0;
// The signal that came while the run wrote its text out, or 0.
volatile std::sig_atomic_t g_signal_waiting = 0;

}  // namespace

HeldText::~HeldText() {
  if (g_kept == this) g_kept = nullptr;
}

void HeldText::Add(std::string_view bytes) {
  if (size() + bytes.size() > kCapacity) WriteOut();
  const std::size_t room = std::min(bytes.size(), kCapacity - size());
  std::copy_n(bytes.begin(), room, bytes_.begin() + static_cast<long>(size()));
  // The bytes are in place before the handler can count them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_ = static_cast<std::sig_atomic_t>(size() + room);
}

void HeldText::WriteOut() {
  g_writing_out = g_kept == this ? 1 : 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  WriteAll(fd_, text(), &g_signal_waiting);
  size_ = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_writing_out = 0;
  if (g_signal_waiting != 0) EndBySignal(g_signal_waiting);
}

void HeldText::KeepForEndingSignals() { g_kept = this; }

bool WriteOutHeldTextAtSignal(int signal_number) {
  if (g_writing_out != 0) {
    g_signal_waiting = signal_number;
    return false;
  }
  const HeldText* const kept = g_kept;
  if (kept != nullptr) WriteAllInAHurry(kept->fd(), kept->text());
  return true;
}

}  // namespace glimrax
