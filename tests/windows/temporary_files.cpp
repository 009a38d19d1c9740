// The temporary folders and whole-file reads and writes of the test support,
// on Windows: what program_run.cpp gives the POSIX tests beside its starting
// of programs, which has no Windows form yet.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/windows/utf16.h"
#include "program_run.h"

namespace glimrax::testing {

// Windows keeps no folder in memory: every one lies on the disk.
TemporaryFolder::TemporaryFolder(Storage /*storage*/) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  const std::string stem = "glimrax-test-" + std::to_string(::GetCurrentProcessId()) + "-";
  for (unsigned attempt = 0;; ++attempt) {
    const std::filesystem::path candidate = base / (stem + std::to_string(attempt));
    if (::CreateDirectoryW(candidate.c_str(), nullptr) != 0) {
      path_ = Utf8FromWide(candidate.wstring());
      return;
    }
  }
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(WideFromUtf8(path_), ignored);
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(WideFromUtf8(path)), std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(std::filesystem::path(WideFromUtf8(path)), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace glimrax::testing
