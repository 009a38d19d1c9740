#include "platform/windows/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/windows/folder_security.h"
#include "platform/windows/system_error.h"
#include "platform/windows/utf16.h"

namespace glimrax {
namespace {

constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One call moves at most this much, well inside a DWORD.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
// Who may write a file, as Windows keeps it: its read-only attribute.
constexpr DWORD kPermissionAttributes = FILE_ATTRIBUTE_READONLY;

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
  SystemError error;
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    error = WindowsError(ERROR_ACCESS_DENIED);
  } else if (::GetFileInformationByHandle(handle, &info) == 0) {
    error = LastWindowsError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = WindowsError(ERROR_ACCESS_DENIED);
  } else if (!follow_links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = SystemErrorOf(ErrorKind::kLoop);
  }
  if (!error.ok()) {
    ::CloseHandle(handle);
    return OpenResult{-1, error};
  }
  return OpenResult{ToFileHandle(handle),
                    {},
                    Combine(info.nFileSizeHigh, info.nFileSizeLow),
                    FilePermissions{info.dwFileAttributes & kPermissionAttributes},
                    IdentityOf(info)};
}

OpenResult Open(const std::wstring& wide, DWORD disposition, DWORD attributes, bool follow_links) {
  // Without the link's own open, the system would follow it before the run
  // could look at it.
  const DWORD flags = attributes | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareEverything,
                                nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return OpenResult{-1, LastWindowsError()};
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
  if (handle == INVALID_HANDLE_VALUE) return IdentityResult{{}, LastWindowsError()};
  BY_HANDLE_FILE_INFORMATION info{};
  IdentityResult found{};
  if (::GetFileInformationByHandle(handle, &info) == 0) {
    found.error = LastWindowsError();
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

// Why the folder `path` (ended by a separator) did not open. A file's name
// with a folder's final separator is no name to the system, which says so
// (ERROR_INVALID_NAME, and its words stay); it is no folder all the same.
SystemError FolderOpenError(const std::wstring& path) {
  SystemError error = LastWindowsError();
  if (error.native != ERROR_INVALID_NAME) return error;
  std::wstring named = path;
  while (!named.empty() && (named.back() == L'\\' || named.back() == L'/')) named.pop_back();
  const DWORD attributes = ::GetFileAttributesW(named.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error.kind = ErrorKind::kNotAFolder;
  }
  return error;
}

// The error of a call on a folder that is not open.
SystemError NoSuchFolder() { return WindowsError(ERROR_INVALID_HANDLE); }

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
  if (folder == INVALID_HANDLE_VALUE) return FolderResult{.error = FolderOpenError(folder_path)};
  BY_HANDLE_FILE_INFORMATION info{};
  SystemError error;
  if (::GetFileInformationByHandle(folder, &info) == 0) {
    error = LastWindowsError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = WindowsError(ERROR_DIRECTORY);
  }
  if (!error.ok()) {
    ::CloseHandle(folder);
    return FolderResult{.error = error};
  }
  // Held open without FILE_SHARE_DELETE, the folder is still the one that
  // its path names when its security is read.
  const FolderSecurity security = ReadFolderSecurity(folder_path);
  folders_.push_back(Folder{folder, std::move(folder_path)});
  return FolderResult{security.owner,
                      security.others_may_write,
                      {},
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

SystemError WindowsFileSystem::CloseFolder(FolderHandle folder) {
  const Folder* found = Find(folder);
  if (found == nullptr) return NoSuchFolder();
  ::CloseHandle(found->handle);
  folders_[static_cast<std::size_t>(folder.number)] = Folder{};
  return {};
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
    const SystemError error = LastWindowsError();
    // A drive's root lists no "." and so can be empty.
    listed.error = error.Is(ErrorKind::kNotFound) ? SystemError{} : error;
    return listed;
  }
  do {
    const std::string name = Utf8FromWide(entry.cFileName);
    if (name != "." && name != ".." && wanted(name)) listed.names.push_back(name);
  } while (::FindNextFileW(search, &entry) != 0);
  if (::GetLastError() != ERROR_NO_MORE_FILES) listed.error = LastWindowsError();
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
                                        FilePermissions permissions) {
  const Folder* found = Find(folder);
  if (found == nullptr) return OpenResult{-1, NoSuchFolder()};
  // The handle that creates a read-only file may still write it.
  const DWORD attributes = permissions.system_form & kPermissionAttributes;
  return Open(found->path + WideFromUtf8(name), CREATE_NEW,
              attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, false);
}

SystemError WindowsFileSystem::MayCreate(FolderHandle folder, const std::string& name) {
  const Folder* found = Find(folder);
  if (found == nullptr) return NoSuchFolder();
  // The attributes of a link are its own, so a dangling link counts as taken.
  if (::GetFileAttributesW((found->path + WideFromUtf8(name)).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return WindowsError(ERROR_FILE_EXISTS);
  }
  const SystemError error = LastWindowsError();
  if (!error.Is(ErrorKind::kNotFound)) return error;
  if (const SystemError refused = SecurityRefusesNewFiles(found->path); !refused.ok()) {
    return refused;
  }
  // Beyond the folder's security, the system judges the right to add a file
  // when a handle to the folder asks for it: a read-only volume, a share's
  // own rights. A handle that shares no writes to the folder itself keeps
  // that open out, but not a create in the folder.
  HANDLE adding = ::CreateFileW(found->path.c_str(), FILE_ADD_FILE, kShareEverything, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (adding == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? SystemError{} : LastWindowsError();
  }
  ::CloseHandle(adding);
  return {};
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
      return TransferResult{done, LastWindowsError()};
    }
    if (got == 0) break;
    done += got;
  } while (done < buffer.size());
  return TransferResult{done, {}};
}

TransferResult WindowsFileSystem::WriteAt(FileHandle handle, std::uint64_t offset,
                                          std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED place = AtOffset(offset + done);
    DWORD put = 0;
    const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
    if (::WriteFile(ToSystemHandle(handle), bytes.data() + done, wanted, &put, &place) == 0) {
      return TransferResult{done, LastWindowsError()};
    }
    if (put == 0) break;
    done += put;
  }
  return TransferResult{done, {}};
}

SizeResult WindowsFileSystem::Size(FileHandle handle) {
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(ToSystemHandle(handle), &size) == 0) return SizeResult{0, LastWindowsError()};
  return SizeResult{static_cast<std::uint64_t>(size.QuadPart), {}};
}

SystemError WindowsFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  // Set by the handle alone: the file position, which no other call uses,
  // stays where it is.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(ToSystemHandle(handle), FileEndOfFileInfo, &end, sizeof end) ==
      0) {
    return LastWindowsError();
  }
  return {};
}

SystemError WindowsFileSystem::Sync(FileHandle handle) {
  return ::FlushFileBuffers(ToSystemHandle(handle)) != 0 ? SystemError{} : LastWindowsError();
}

SystemError WindowsFileSystem::Close(FileHandle handle) {
  return ::CloseHandle(ToSystemHandle(handle)) != 0 ? SystemError{} : LastWindowsError();
}

SystemError WindowsFileSystem::TryLock(FileHandle handle, LockKind kind) {
  OVERLAPPED place = AtOffset(kLockedByte);
  const DWORD exclusive = kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (::LockFileEx(ToSystemHandle(handle), exclusive | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &place) != 0) {
    return {};
  }
  // Another holder of the lock is the lock's own condition here, not a lock
  // on a part of the file that a read or write met.
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    return SystemError{ErrorKind::kWouldBlock, static_cast<int>(error)};
  }
  return WindowsError(error);
}

}  // namespace glimrax
