// The running program's own file on Windows, mapped whole for the self-check:
// the check reads every byte once, and a mapping costs no buffer.
#include "system/program_file.h"

#include <windows.h>

#include <cstdint>
#include <span>

#include "platform/windows/utf16.h"

namespace glimrax {
namespace {

bool ViewOpenFile(HANDLE file, const std::function<void(std::span<const std::uint8_t>)>& look) {
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file, &size) == 0) return false;
  // An empty file cannot be mapped.
  if (size.QuadPart == 0) {
    look({});
    return true;
  }
  HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view != nullptr) {
    look(
        std::span(static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(size.QuadPart)));
    ::UnmapViewOfFile(view);
  }
  ::CloseHandle(mapping);
  return view != nullptr;
}

// The full path of the program's file, in UTF-8; empty when the system
// cannot tell, which the self-check then finds unreadable.
std::string RunningProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8FromWide(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

bool ViewProgramFile(const ProgramFile& file,
                     const std::function<void(std::span<const std::uint8_t>)>& look) {
  HANDLE opened =
      ::CreateFileW(WideFromUtf8(file.path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const bool seen = ViewOpenFile(opened, look);
  ::CloseHandle(opened);
  return seen;
}

// The check maps the file by its path: there is no descriptor to hand over.
ProgramFile OpenRunningProgramFile() { return ProgramFile(RunningProgramPath()); }

}  // namespace glimrax
