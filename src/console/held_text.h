// Console text held back for a file or a pipe, which nobody reads while a
// run of a few milliseconds goes on: every write is a system call. It is
// held in a buffer of fixed size that a run ending all of a sudden (out of
// memory) can still write out without allocating, so that it leaves all its
// console text behind, as it leaves its lines in the log.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <string_view>

namespace glimrax {

class HeldText {
 public:
  explicit HeldText(int fd) : fd_(fd) {}
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;
  ~HeldText();

  // Holds `bytes` back, writing out first what is held when they would not
  // fit.
  void Add(std::string_view bytes);
  std::size_t size() const { return static_cast<std::size_t>(size_); }
  int fd() const { return fd_; }
  std::string_view text() const { return std::string_view(bytes_.data(), size()); }

  // Writes out all that is held, waiting for a reader as long as it takes,
  // or once a signal that ends the run has come, in a hurry.
  void WriteOut();

  // Makes this the text that WriteOutKeptText writes out. One text at a
  // time; the last one asked for.
  void KeepForSuddenEnd();

 private:
  static constexpr std::size_t kCapacity = 16384;

  int fd_;
  // Left uninitialised: only the bytes before size_ are ever read.
  std::array<char, kCapacity> bytes_;
  // Bytes before size_ are whole: a handler may write them out at any time.
  volatile std::sig_atomic_t size_ = 0;
};

// For a run that ends all of a sudden: writes out the text kept by
// KeepForSuddenEnd in a hurry, allocating nothing.
void WriteOutKeptText();

}  // namespace glimrax
