#include "console/held_text.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "system/ending_events.h"
#include "system/standard_streams.h"

namespace glimrax {
namespace {

// The text that a sudden end writes out. Only ever set from the run.
HeldText* volatile g_kept = nullptr;

}  // namespace

HeldText::~HeldText() {
  if (g_kept == this) g_kept = nullptr;
}

void HeldText::Add(std::string_view bytes) {
  if (size() + bytes.size() > kCapacity) WriteOut();
  const std::size_t room = std::min(bytes.size(), kCapacity - size());
  std::copy_n(bytes.begin(), room, bytes_.begin() + static_cast<long>(size()));
  // The bytes are in place before anyone can count them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_ = static_cast<std::sig_atomic_t>(size() + room);
}

void HeldText::WriteOut() {
  WriteAll(fd_, text(), EndingEventFlag());
  size_ = 0;
}

void HeldText::KeepForSuddenEnd() { g_kept = this; }

void WriteOutKeptText() {
  const HeldText* const kept = g_kept;
  if (kept != nullptr) WriteAllInAHurry(kept->fd(), kept->text());
}

}  // namespace glimrax
