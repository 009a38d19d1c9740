#include "platform/windows/windows_file_system.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/windows/utf16.h"
#include "platform/windows/win32_error.h"
#include "platform/windows/windows_process_identity.h"

namespace glimrax {
namespace {

constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One call moves at most this much, well inside a DWORD.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
// What a plain file shows as its permission bits: read and write for its
// owner, or read only under the read-only attribute.
constexpr std::uint32_t kWritableBits = 0644;
constexpr std::uint32_t kReadOnlyBits = 0444;
constexpr std::uint32_t kOwnerWriteBit = 0200;
// A folder's, for the folder rule: its owner alone may write it, and its
// owner is whoever runs the program.
constexpr std::uint32_t kFolderBits = 0700;

// Kernel handles fit in 32 bits, sign-extended, on 64-bit Windows (the
// system keeps them so for 32-bit processes), which is the FileHandle form.
FileHandle ToFileHandle(HANDLE handle) {
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE ToSystemHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

OVERLAPPED AtOffset(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

std::uint64_t Combine(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// A file's identity: the volume it is on and its number there.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber, Combine(info.nFileIndexHigh, info.nFileIndexLow)};
}

// Looks at a file just opened: only a plain file on a disk holds host data
// (a name such as CON or NUL opens a device), and a link is refused where
// the run follows none.
OpenResult Examine(HANDLE handle, bool follow_links) {
  BY_HANDLE_FILE_INFORMATION info{};
  int error = 0;
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    error = SystemErrorFromWin32(ERROR_ACCESS_DENIED);
  } else if (::GetFileInformationByHandle(handle, &info) == 0) {
    error = LastSystemError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = SystemErrorFromWin32(ERROR_ACCESS_DENIED);
  } else if (!follow_links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = ELOOP;
  }
  if (error != 0) {
    ::CloseHandle(handle);
    return OpenResult{-1, error};
  }
  const bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return OpenResult{ToFileHandle(handle), 0, Combine(info.nFileSizeHigh, info.nFileSizeLow),
                    read_only ? kReadOnlyBits : kWritableBits, IdentityOf(info)};
}

OpenResult Open(const std::wstring& wide, DWORD disposition, DWORD attributes, bool follow_links) {
  // Without the link's own open, the system would follow it before the run
  // could look at it.
  const DWORD flags = attributes | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareEverything,
                                nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return OpenResult{-1, LastSystemError()};
  }
  return Examine(handle, follow_links);
}

// Which file or folder `path` names, from an open that asks for no access
// to its contents, and so is refused by no sharing mode.
IdentityResult IdentityAt(const std::wstring& path, bool follow_links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareEverything, nullptr,
                                OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return IdentityResult{{}, LastSystemError()};
  BY_HANDLE_FILE_INFORMATION info{};
  IdentityResult found{};
  if (::GetFileInformationByHandle(handle, &info) == 0) {
    found.error = LastSystemError();
  } else {
    found.identity = IdentityOf(info);
  }
  ::CloseHandle(handle);
  return found;
}

// The folder's path ended by a separator, ready for a name.
std::wstring AsFolderPath(const std::string& path) {
  std::wstring folder = WideFromUtf8(path);
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/' && folder.back() != L':') {
    folder += L'\\';
  }
  return folder;
}

// The error of a call on a folder that is not open.
int NoSuchFolder() { return SystemErrorFromWin32(ERROR_INVALID_HANDLE); }

// Whether the security of the folder at `path` grants this process the
// right to add a file to it: 0, or why not. The system judges a create by
// the same check; wine keeps a folder's security and answers it too, though
// its own creates pass whatever the folder's security says.
int SecurityRefusesNewFiles(const std::wstring& path) {
  PSECURITY_DESCRIPTOR security = nullptr;
  const DWORD read = ::GetNamedSecurityInfoW(
      path.c_str(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
      nullptr, nullptr, nullptr, &security);
  if (read != ERROR_SUCCESS) return SystemErrorFromWin32(read);
  // The check asks for a token to impersonate, which the process's own
  // becomes by a copy.
  HANDLE process_token = nullptr;
  HANDLE token = nullptr;
  int error = 0;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token) ==
          0 ||
      ::DuplicateToken(process_token, SecurityImpersonation, &token) == 0) {
    error = LastSystemError();
  } else {
    GENERIC_MAPPING file_rights{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges{};
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (::AccessCheck(security, token, FILE_ADD_FILE, &file_rights, &privileges, &privileges_size,
                      &granted, &allowed) == 0) {
      error = LastSystemError();
    } else if (allowed == FALSE) {
      error = SystemErrorFromWin32(ERROR_ACCESS_DENIED);
    }
  }
  for (HANDLE opened : {token, process_token}) {
    if (opened != nullptr) ::CloseHandle(opened);
  }
  ::LocalFree(security);
  return error;
}

}  // namespace

WindowsFileSystem::~WindowsFileSystem() {
  for (const Folder& folder : folders_) {
    if (folder.handle != nullptr) ::CloseHandle(folder.handle);
  }
}

const WindowsFileSystem::Folder* WindowsFileSystem::Find(FolderHandle folder) const {
  if (folder.number < 0 || static_cast<std::size_t>(folder.number) >= folders_.size()) {
    return nullptr;
  }
  const Folder& found = folders_[static_cast<std::size_t>(folder.number)];
  return found.handle != nullptr ? &found : nullptr;
}

FolderResult WindowsFileSystem::OpenFolder(const std::string& path) {
  std::wstring folder_path = AsFolderPath(path);
  // Without FILE_SHARE_DELETE among the sharing allowed, the folder cannot be
  // renamed or removed while the handle is held.
  HANDLE folder = ::CreateFileW(folder_path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return FolderResult{0, 0, 0, LastSystemError()};
  BY_HANDLE_FILE_INFORMATION info{};
  int error = 0;
  if (::GetFileInformationByHandle(folder, &info) == 0) {
    error = LastSystemError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = SystemErrorFromWin32(ERROR_DIRECTORY);
  }
  if (error != 0) {
    ::CloseHandle(folder);
    return FolderResult{0, 0, 0, error};
  }
  folders_.push_back(Folder{folder, std::move(folder_path)});
  return FolderResult{kWindowsRunningUser,
                      kWindowsRunningUser,
                      kFolderBits,
                      0,
                      FolderHandle{static_cast<int>(folders_.size() - 1)},
                      IdentityOf(info)};
}

FolderResult WindowsFileSystem::OpenFolderStepByStep(const std::string& path,
                                                     const PathStepRule& /*allowed*/) {
  return OpenFolder(path);
}

IdentityResult WindowsFileSystem::FolderAt(const std::string& path) {
  return IdentityAt(AsFolderPath(path), true);
}

int WindowsFileSystem::CloseFolder(FolderHandle folder) {
  const Folder* found = Find(folder);
  if (found == nullptr) return NoSuchFolder();
  ::CloseHandle(found->handle);
  folders_[static_cast<std::size_t>(folder.number)] = Folder{};
  return 0;
}

ListResult WindowsFileSystem::ListDirectory(FolderHandle folder,
                                            const std::function<bool(std::string_view)>& wanted) {
  ListResult listed;
  const Folder* found = Find(folder);
  if (found == nullptr) {
    listed.error = NoSuchFolder();
    return listed;
  }
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW((found->path + L'*').c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const int error = LastSystemError();
    // A drive's root lists no "." and so can be empty.
    listed.error = error == ENOENT ? 0 : error;
    return listed;
  }
  do {
    const std::string name = Utf8FromWide(entry.cFileName);
    if (name != "." && name != ".." && wanted(name)) listed.names.push_back(name);
  } while (::FindNextFileW(search, &entry) != 0);
  if (::GetLastError() != ERROR_NO_MORE_FILES) listed.error = LastSystemError();
  ::FindClose(search);
  return listed;
}

OpenResult WindowsFileSystem::OpenExisting(FolderHandle folder, const std::string& name) {
  const Folder* found = Find(folder);
  if (found == nullptr) return OpenResult{-1, NoSuchFolder()};
  return Open(found->path + WideFromUtf8(name), OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
              follow_links_);
}

IdentityResult WindowsFileSystem::FileAt(FolderHandle folder, const std::string& name) {
  const Folder* found = Find(folder);
  if (found == nullptr) return IdentityResult{{}, NoSuchFolder()};
  return IdentityAt(found->path + WideFromUtf8(name), follow_links_);
}

OpenResult WindowsFileSystem::CreateNew(FolderHandle folder, const std::string& name,
                                        std::uint32_t permissions) {
  const Folder* found = Find(folder);
  if (found == nullptr) return OpenResult{-1, NoSuchFolder()};
  // Windows keeps one bit of the nine: whether the file may be written. The
  // handle that creates a read-only file may still write it.
  const bool read_only = (permissions & kOwnerWriteBit) == 0;
  return Open(found->path + WideFromUtf8(name), CREATE_NEW,
              read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, false);
}

int WindowsFileSystem::MayCreate(FolderHandle folder, const std::string& name) {
  const Folder* found = Find(folder);
  if (found == nullptr) return NoSuchFolder();
  // The attributes of a link are its own, so a dangling link counts as taken.
  if (::GetFileAttributesW((found->path + WideFromUtf8(name)).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return EEXIST;
  }
  const int error = LastSystemError();
  if (error != ENOENT) return error;
  if (const int refused = SecurityRefusesNewFiles(found->path); refused != 0) return refused;
  // Beyond the folder's security, the system judges the right to add a file
  // when a handle to the folder asks for it: a read-only volume, a share's
  // own rights. A handle that shares no writes to the folder itself keeps
  // that open out, but not a create in the folder.
  HANDLE adding = ::CreateFileW(found->path.c_str(), FILE_ADD_FILE, kShareEverything, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (adding == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? 0 : LastSystemError();
  }
  ::CloseHandle(adding);
  return 0;
}

TransferResult WindowsFileSystem::ReadAt(FileHandle handle, std::uint64_t offset,
                                         std::span<std::uint8_t> buffer) {
  // A read of no bytes still goes to the system, which still reports a
  // handle that cannot be read.
  std::size_t done = 0;
  do {
    OVERLAPPED place = AtOffset(offset + done);
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(buffer.size() - done, kMostPerCall));
    if (::ReadFile(ToSystemHandle(handle), buffer.data() + done, wanted, &got, &place) == 0) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return TransferResult{done, LastSystemError()};
    }
    if (got == 0) break;
    done += got;
  } while (done < buffer.size());
  return TransferResult{done, 0};
}

TransferResult WindowsFileSystem::WriteAt(FileHandle handle, std::uint64_t offset,
                                          std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED place = AtOffset(offset + done);
    DWORD put = 0;
    const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
    if (::WriteFile(ToSystemHandle(handle), bytes.data() + done, wanted, &put, &place) == 0) {
      return TransferResult{done, LastSystemError()};
    }
    if (put == 0) break;
    done += put;
  }
  return TransferResult{done, 0};
}

SizeResult WindowsFileSystem::Size(FileHandle handle) {
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(ToSystemHandle(handle), &size) == 0) return SizeResult{0, LastSystemError()};
  return SizeResult{static_cast<std::uint64_t>(size.QuadPart), 0};
}

int WindowsFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  // Set by the handle alone: the file position, which no other call uses,
  // stays where it is.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(ToSystemHandle(handle), FileEndOfFileInfo, &end, sizeof end) ==
      0) {
    return LastSystemError();
  }
  return 0;
}

int WindowsFileSystem::Sync(FileHandle handle) {
  return ::FlushFileBuffers(ToSystemHandle(handle)) != 0 ? 0 : LastSystemError();
}

int WindowsFileSystem::Close(FileHandle handle) {
  return ::CloseHandle(ToSystemHandle(handle)) != 0 ? 0 : LastSystemError();
}

int WindowsFileSystem::TryLock(FileHandle handle, LockKind kind) {
  OVERLAPPED place = AtOffset(kLockedByte);
  const DWORD exclusive = kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (::LockFileEx(ToSystemHandle(handle), exclusive | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &place) != 0) {
    return 0;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return EWOULDBLOCK;
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return EOPNOTSUPP;
  return SystemErrorFromWin32(error);
}

}  // namespace glimrax
