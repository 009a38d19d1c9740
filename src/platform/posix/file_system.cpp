#include "platform/posix/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/interrupted_calls.h"
#include "platform/posix/system_error.h"

namespace glimrax {
namespace {

constexpr mode_t kPermissionBits = 0777;
// The write bits of a folder's group and of others.
constexpr mode_t kOthersWriteBits = S_IWGRP | S_IWOTH;
constexpr uid_t kSuperuser = 0;
// As the kernel's own bound on the links that one path may follow.
constexpr int kMostLinksFollowed = 40;

FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

OpenResult OpenWithFlags(FolderHandle folder, const std::string& name, int flags,
                         mode_t new_file_mode = 0) {
  const int fd = RetryOnInterrupt([&] {
    return ::openat(folder.number, name.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOCTTY,
                    new_file_mode);
  });
  if (fd < 0) return OpenResult{-1, LastPosixError()};
  // open() refuses a directory opened for writing with EISDIR, but would open
  // a device or a FIFO; only plain files hold host data.
  struct stat info {};
  SystemError error;
  if (::fstat(fd, &info) != 0) {
    error = LastPosixError();
  } else if (!S_ISREG(info.st_mode)) {
    error = PosixError(EACCES);
  }
  if (!error.ok()) {
    ::close(fd);
    return OpenResult{-1, error};
  }
  return OpenResult{fd,
                    {},
                    static_cast<std::uint64_t>(info.st_size),
                    FilePermissions{info.st_mode & kPermissionBits},
                    IdentityOf(info)};
}

Owner OwnerOf(const struct stat& info, uid_t runner) {
  return Owner{info.st_uid == kSuperuser, info.st_uid == runner,
               UserAccount{info.st_uid, info.st_gid}};
}

// The sticky bit does not count: it keeps others from replacing an entry,
// but not from taking a name that is not there yet, such as the log's
// before its first line.
FolderResult OpenedFolder(int fd, const struct stat& info, uid_t runner) {
  return FolderResult{OwnerOf(info, runner),
                      (info.st_mode & kOthersWriteBits) != 0,
                      {},
                      FolderHandle{fd},
                      IdentityOf(info)};
}

// A descriptor that is closed with its owner.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

// A folder or link on the way, open without being followed (O_PATH and
// O_NOFOLLOW), so that what is looked at is what the next name is taken in.
Descriptor OpenUnfollowed(int base, const std::string& name, int flags) {
  const int fd = RetryOnInterrupt(
      [&] { return ::openat(base, name.c_str(), flags | O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  return Descriptor(fd);
}

// The names of `path` from its last to its first, so that the next one to
// take is at the back, where a link's names go too.
void PushNames(std::string_view path, std::vector<std::string>& to_take) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) to_take.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

std::string Joined(const std::string& shown, const std::string& name) {
  if (shown == ".") return name;
  return shown.back() == '/' ? shown + name : shown + '/' + name;
}

std::string Parent(const std::string& shown) {
  if (shown == "/") return shown;
  if (shown == "." || shown == ".." || shown.ends_with("/..")) return Joined(shown, "..");
  const std::size_t slash = shown.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : shown.substr(0, slash);
}

// A folder that the path has reached: where its next name is opened, who
// owns it and what the path calls it. The root folder and the working folder
// need no open of their own: no name can be put in their place.
struct Place {
  Descriptor open;
  // Before the next name, where no folder of its own is open: "/" in the
  // root folder, nothing in the working folder.
  std::string prefix;
  struct stat info {};
  std::string shown;

  int base() const { return open.valid() ? open.get() : AT_FDCWD; }
  PathStep::Entry entry(uid_t runner) const {
    return PathStep::Entry{shown, OwnerOf(info, runner), false};
  }
};

SystemError StartAt(bool root, Place& place) {
  place = Place{Descriptor(), root ? "/" : "", {}, root ? "/" : "."};
  return ::fstatat(AT_FDCWD, root ? "/" : ".", &place.info, 0) == 0 ? SystemError{}
                                                                    : LastPosixError();
}

FolderResult Failed(const SystemError& error) { return FolderResult{.error = error}; }

// The text of the link open as `link`; an empty text names nothing.
SystemError ReadLink(const Descriptor& link, std::string& text) {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t length = ::readlinkat(link.get(), "", buffer.data(), buffer.size());
  if (length < 0) return LastPosixError();
  if (static_cast<std::size_t>(length) == buffer.size()) return PosixError(ENAMETOOLONG);
  text.assign(buffer.data(), static_cast<std::size_t>(length));
  return text.empty() ? PosixError(ENOENT) : SystemError{};
}

}  // namespace

// The kernel hands the process the user it was started as, so asking costs
// no system call.
PosixFileSystem::PosixFileSystem() : runner_(static_cast<std::uint32_t>(::getauxval(AT_EUID))) {}

FolderResult PosixFileSystem::OpenFolder(const std::string& path) {
  const int fd =
      RetryOnInterrupt([&] { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return Failed(LastPosixError());
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const SystemError error = LastPosixError();
    ::close(fd);
    return Failed(error);
  }
  return OpenedFolder(fd, info, runner_);
}

FolderResult PosixFileSystem::OpenFolderStepByStep(const std::string& path,
                                                   const PathStepRule& allowed) {
  if (path.empty()) return Failed(PosixError(ENOENT));
  Place here;
  if (const SystemError error = StartAt(path.front() == '/', here); !error.ok()) {
    return Failed(error);
  }
  std::vector<std::string> to_take;
  PushNames(path, to_take);
  int links_followed = 0;
  while (!to_take.empty()) {
    const std::string name = std::move(to_take.back());
    to_take.pop_back();
    if (name == ".") continue;
    const bool up = name == "..";
    Place next{OpenUnfollowed(here.base(), here.prefix + name, up ? O_DIRECTORY : 0),
               "",
               {},
               up ? Parent(here.shown) : Joined(here.shown, name)};
    if (!next.open.valid() || ::fstat(next.open.get(), &next.info) != 0) {
      return Failed(LastPosixError());
    }
    PathStep::Entry reached = next.entry(runner_);
    reached.is_link = S_ISLNK(next.info.st_mode);
    if (!allowed(PathStep{here.entry(runner_), reached})) return Failed(PosixError(EPERM));
    if (reached.is_link) {
      std::string text;
      if (++links_followed > kMostLinksFollowed) return Failed(PosixError(ELOOP));
      if (const SystemError error = ReadLink(next.open, text); !error.ok()) return Failed(error);
      if (text.front() == '/') {
        if (const SystemError error = StartAt(true, here); !error.ok()) return Failed(error);
      }
      if (!allowed(PathStep{reached, here.entry(runner_)})) return Failed(PosixError(EPERM));
      PushNames(text, to_take);
      continue;
    }
    if (!S_ISDIR(next.info.st_mode)) return Failed(PosixError(ENOTDIR));
    here = std::move(next);
  }
  // A path of the root or the working folder alone names no entry to open.
  if (!here.open.valid()) {
    here.open = OpenUnfollowed(AT_FDCWD, here.prefix.empty() ? "." : here.prefix, O_DIRECTORY);
    if (!here.open.valid()) return Failed(LastPosixError());
  }
  return OpenedFolder(here.open.Release(), here.info, runner_);
}

IdentityResult PosixFileSystem::FolderAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return IdentityResult{{}, LastPosixError()};
  return IdentityResult{IdentityOf(info), {}};
}

SystemError PosixFileSystem::CloseFolder(FolderHandle folder) {
  return ::close(folder.number) == 0 ? SystemError{} : LastPosixError();
}

ListResult PosixFileSystem::ListDirectory(FolderHandle folder,
                                          const std::function<bool(std::string_view)>& wanted) {
  ListResult listed;
  // An open of its own for the listing: the folder's descriptor cannot be
  // read, and its position would be shared.
  const int fd = RetryOnInterrupt(
      [&] { return ::openat(folder.number, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  DIR* const directory = fd < 0 ? nullptr : ::fdopendir(fd);
  if (directory == nullptr) {
    listed.error = LastPosixError();
    if (fd >= 0) ::close(fd);
    return listed;
  }
  for (;;) {
    // readdir() tells the end of the directory from a failure only by errno.
    errno = 0;
    const dirent* const entry = ::readdir(directory);
    if (entry == nullptr) {
      listed.error = LastPosixError();
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && wanted(name)) listed.names.emplace_back(name);
  }
  // Nothing was written through the directory, so a failed close loses nothing.
  static_cast<void>(::closedir(directory));
  return listed;
}

OpenResult PosixFileSystem::OpenExisting(FolderHandle folder, const std::string& name) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it changes
  // nothing for a plain file.
  return OpenWithFlags(folder, name, O_NONBLOCK | (follow_links_ ? 0 : O_NOFOLLOW));
}

IdentityResult PosixFileSystem::FileAt(FolderHandle folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder.number, name.c_str(), &info, follow_links_ ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return IdentityResult{{}, LastPosixError()};
  }
  return IdentityResult{IdentityOf(info), {}};
}

OpenResult PosixFileSystem::CreateNew(FolderHandle folder, const std::string& name,
                                      FilePermissions permissions) {
  const auto wanted = static_cast<mode_t>(permissions.system_form & kPermissionBits);
  OpenResult created = OpenWithFlags(folder, name, O_CREAT | O_EXCL, wanted);
  // The umask took bits away; only a change of the bits that the file
  // shows is asked for, since a FAT disk refuses bits it cannot keep.
  if (created.error.ok() && created.permissions.system_form != wanted) {
    if (::fchmod(created.handle, wanted) != 0) {
      const SystemError error = LastPosixError();
      ::close(created.handle);
      return OpenResult{-1, error};
    }
    created.permissions = FilePermissions{wanted};
  }
  return created;
}

SystemError PosixFileSystem::MayCreate(FolderHandle folder, const std::string& name) {
  struct stat info {};
  // O_CREAT | O_EXCL refuses any entry of the name, a dangling link too.
  if (::fstatat(folder.number, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return PosixError(EEXIST);
  }
  if (errno != ENOENT) return LastPosixError();
  // A folder removed while it was open takes no new entries, whatever its
  // permission bits still say.
  if (::fstat(folder.number, &info) != 0) return LastPosixError();
  if (info.st_nlink == 0) return PosixError(ENOENT);
  // The effective ids, which the create would be judged by; a read-only
  // file system answers EROFS here too.
  if (::faccessat(folder.number, ".", W_OK | X_OK, AT_EACCESS) != 0) return LastPosixError();
  return {};
}

TransferResult PosixFileSystem::ReadAt(FileHandle handle, std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) {
  // A read of no bytes, the tail of an empty log, still goes to the system,
  // which still reports a handle that cannot be read: every read costs the
  // same, whatever the file holds.
  std::size_t done = 0;
  do {
    const ssize_t got = RetryOnInterrupt([&] {
      return ::pread(handle, buffer.data() + done, buffer.size() - done,
                     static_cast<off_t>(offset + done));
    });
    if (got < 0) return TransferResult{done, LastPosixError()};
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  } while (done < buffer.size());
  return TransferResult{done, {}};
}

TransferResult PosixFileSystem::WriteAt(FileHandle handle, std::uint64_t offset,
                                        std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = RetryOnInterrupt([&] {
      return ::pwrite(handle, bytes.data() + done, bytes.size() - done,
                      static_cast<off_t>(offset + done));
    });
    if (put < 0) return TransferResult{done, LastPosixError()};
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return TransferResult{done, {}};
}

SizeResult PosixFileSystem::Size(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return SizeResult{0, LastPosixError()};
  return SizeResult{static_cast<std::uint64_t>(info.st_size), {}};
}

SystemError PosixFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  const int result =
      RetryOnInterrupt([&] { return ::ftruncate(handle, static_cast<off_t>(size)); });
  return result == 0 ? SystemError{} : LastPosixError();
}

SystemError PosixFileSystem::Sync(FileHandle handle) {
  const int result = RetryOnInterrupt([&] { return ::fdatasync(handle); });
  return result == 0 ? SystemError{} : LastPosixError();
}

SystemError PosixFileSystem::SyncFolder(FolderHandle folder) {
  const int fd = RetryOnInterrupt(
      [&] { return ::openat(folder.number, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  // A folder that this user may write but not read cannot be opened for a
  // sync, and some file systems sync no directories (EINVAL): their entries
  // are as durable as the system makes them, and the run goes on.
  if (fd < 0) return errno == EACCES ? SystemError{} : LastPosixError();
  const int result = RetryOnInterrupt([&] { return ::fsync(fd); });
  const SystemError error = result == 0 || errno == EINVAL ? SystemError{} : LastPosixError();
  // Nothing was written through this descriptor.
  static_cast<void>(::close(fd));
  return error;
}

SystemError PosixFileSystem::Close(FileHandle handle) {
  // After a failed close(), including EINTR, the descriptor is already gone
  // on Linux; retrying could close a descriptor opened meanwhile.
  return ::close(handle) == 0 ? SystemError{} : LastPosixError();
}

SystemError PosixFileSystem::TryLock(FileHandle handle, LockKind kind) {
  const int operation = kind == LockKind::kShared ? LOCK_SH : LOCK_EX;
  const int result = RetryOnInterrupt([&] { return ::flock(handle, operation | LOCK_NB); });
  return result == 0 ? SystemError{} : LastPosixError();
}

}  // namespace glimrax
