// What tests hold of a data folder as others would: the folder's lock as
// another run holds it, and a file as the host game may hold it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/file_system.h"
#include "platform/windows/utf16.h"

namespace glimrax::testing {

// The lock byte of twdata.dat locked, the file open for reading and writing
// and shared, so that the records stay free to read and write.
class HeldLock {
 public:
  // Locks the lock byte of twdata.dat in `data`; held() tells whether it did.
  explicit HeldLock(const std::string& data)
      : file_(::CreateFileW(WideFromUtf8(data + "\\twdata.dat").c_str(),
                            GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {
    place_.Offset = static_cast<DWORD>(kLockedByte);
    place_.OffsetHigh = static_cast<DWORD>(kLockedByte >> 32);
    held_ = file_ != INVALID_HANDLE_VALUE &&
            ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &place_) != 0;
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() {
    Release();
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  bool held() const { return held_; }
  HANDLE file() const { return file_; }
  void Release() {
    if (held_) ::UnlockFileEx(file_, 0, 1, 0, &place_);
    held_ = false;
  }

 private:
  HANDLE file_;
  OVERLAPPED place_{};
  bool held_ = false;
};

// A file held open by a test as the host game may hold it: shared with no
// one, so that every other open of it fails with a sharing violation.
class HeldWithoutSharing {
 public:
  // Opens `path`; held() tells whether it did.
  explicit HeldWithoutSharing(const std::string& path)
      : file_(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {}
  HeldWithoutSharing(const HeldWithoutSharing&) = delete;
  HeldWithoutSharing& operator=(const HeldWithoutSharing&) = delete;
  ~HeldWithoutSharing() { Release(); }

  bool held() const { return file_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (held()) ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_;
};

}  // namespace glimrax::testing
