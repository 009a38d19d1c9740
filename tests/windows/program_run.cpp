// Running the built program as a separate process on Windows, as the POSIX
// tests' RunProgram does: with no console (so its console text comes on
// standard error, as on a pipe), standard input from NUL, and its two output
// streams caught in files. The console's line ends come back as LF, as the
// POSIX tests expect them: the CR LF of Windows text is checked by tests of
// its own (RunProgramRaw). The error line on standard output ends in CR LF
// on every system.
#include "program_run.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows/utf16.h"
#include "program_run_raw.h"

namespace glimrax::testing {
namespace {

// One word of a command line, as the C runtime's parsing of it gives it back.
std::wstring Quoted(const std::wstring& word) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

HANDLE InheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       disposition, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::string text;
  // Shared with the writer, for a read of what a running program wrote so far.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    text.append(buffer, got);
  }
  ::CloseHandle(file);
  return text;
}

std::string WithLineFeeds(std::string text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

}  // namespace

bool StartedProgram::SaysWithin(std::string_view text, int milliseconds) const {
  constexpr int kPollMilliseconds = 10;
  for (int waited = 0;; waited += kPollMilliseconds) {
    if (ReadWhole(WideFromUtf8(standard_error_path)).find(text) != std::string::npos) return true;
    if (waited >= milliseconds) return false;
    ::Sleep(kPollMilliseconds);
  }
}

ProgramRun RunProgramRaw(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void(const StartedProgram&)>& meanwhile) {
  std::wstring command_line = Quoted(WideFromUtf8(program));
  for (const std::string& argument : arguments)
    command_line += L" " + Quoted(WideFromUtf8(argument));
  const TemporaryFolder streams;
  const std::filesystem::path out = std::filesystem::path(WideFromUtf8(streams.path())) / L"out";
  const std::filesystem::path err = std::filesystem::path(WideFromUtf8(streams.path())) / L"err";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  start.hStdOutput = InheritableFile(out, GENERIC_WRITE, CREATE_ALWAYS);
  start.hStdError = InheritableFile(err, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  ProgramRun run;
  if (::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, nullptr, &start, &process) != 0) {
    if (meanwhile) meanwhile(StartedProgram{process.hProcess, Utf8FromWide(err.wstring())});
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    run.exit_status = static_cast<int>(status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  for (HANDLE stream : {start.hStdInput, start.hStdOutput, start.hStdError}) ::CloseHandle(stream);
  run.standard_output = ReadWhole(out);
  run.standard_error = ReadWhole(err);
  return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int /*as_user*/) {
  ProgramRun run = RunProgramRaw(program, arguments, {});
  run.standard_error = WithLineFeeds(run.standard_error);
  return run;
}

}  // namespace glimrax::testing
