// The one seam between the program and the files of the data directory. Every
// open of the directory itself (and of each folder and link on the way to
// it), every look at which directory its path names, every listing of it and
// every open, look, read, write, size query, cut, create (or check that one
// would succeed), sync, close and lock of a host file goes through a
// FileSystem, so that a test can run the program on files in memory and make
// any single operation fail, and a dry run can keep its changes from the
// disk. The directory is opened once:
// its owner is judged on that open directory, and every host file is named
// relative to it, so that a rename of the directory, or of a directory above
// it, while the run is on can never put another folder under the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "system/owner.h"
#include "system/system_error.h"

namespace glimrax {

// An open file, as numbered by the FileSystem that opened it.
using FileHandle = int;

// An open directory, as numbered by the FileSystem that opened it: the
// folder that names of host files are taken in.
struct FolderHandle {
  int number = -1;

  friend bool operator==(const FolderHandle&, const FolderHandle&) = default;
  friend bool operator<(const FolderHandle& a, const FolderHandle& b) {
    return a.number < b.number;
  }
};

// Which file an open reached, whatever name reached it: two names that are
// links to one file give the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
    return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
  }
};

// Who may read and write a file, in the system's own form (POSIX: the nine
// permission bits; Windows: the read-only attribute), which the program
// never looks into: a file that it creates takes them over from another.
struct FilePermissions {
  std::uint32_t system_form = 0;

  friend bool operator==(const FilePermissions&, const FilePermissions&) = default;
};

// In every result below, `error` is kNone on success, else what went wrong.
// An open's `size` is the file's size at the moment it was opened: the open
// has to look at the file anyway, and the log needs its size at once. So does
// a log that the run creates: it takes the message file's `permissions`.
struct OpenResult {
  FileHandle handle = -1;
  SystemError error;
  std::uint64_t size = 0;
  FilePermissions permissions{};
  FileIdentity identity{};
};

// `count` bytes moved; fewer than asked without an error means the end of
// the file was reached (a read) or the system stopped accepting bytes (a
// write).
struct TransferResult {
  std::size_t count = 0;
  SystemError error;
};

struct SizeResult {
  std::uint64_t size = 0;
  SystemError error;
};

// One step of a path taken one name at a time: from the folder reached so
// far, or from a link met on the way, to the entry that the next name (or
// the link's text) reaches, each with its owner. A link leads on into the
// folder that its text starts from: the root folder for a text that begins
// with "/", else the folder that holds the link.
struct PathStep {
  struct Entry {
    // As far as the path has been taken: the path given, its links
    // resolved, "." for the working folder.
    std::string path;
    Owner owner{};
    bool is_link = false;
  };
  Entry from;
  Entry to;
};

// Whether a step may be taken.
using PathStepRule = std::function<bool(const PathStep&)>;

// The directory opened, who owns it and whether others may write it, and
// which directory it is, whatever path reached it.
struct FolderResult {
  Owner owner{};
  // Whether users besides its owner and the superuser may add, remove or
  // rename entries in it: a group, everyone (POSIX: the write bit of its
  // group or of others, whatever the sticky bit; Windows: a right to add or
  // delete entries that its access list grants anyone else).
  bool others_may_write = false;
  SystemError error;
  FolderHandle folder{};
  FileIdentity identity{};
};

// Which file or directory a name reaches now, or why the name reaches none.
struct IdentityResult {
  FileIdentity identity{};
  SystemError error;
};

// A run that changes files excludes every other holder of the lock; one that
// only reads them (a dry run, a script that copies the folder) may share it
// with others that only read.
enum class LockKind { kExclusive, kShared };

struct ListResult {
  std::vector<std::string> names;
  SystemError error;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the directory `path` and tells who owns it and whether others may
  // write it, as the open directory has them, before any entry of it is
  // used. A link to a
  // directory is followed: the path is the operator's own. A path that is not
  // there fails with kNotFound (or kPathNotFound), one that is no directory
  // with kNotAFolder. The directory stays the same one until CloseFolder,
  // whatever is renamed meanwhile.
  virtual FolderResult OpenFolder(const std::string& path) = 0;

  // Opens the directory `path` as OpenFolder does, but takes the path one
  // name at a time, each link read and followed by the program itself, and
  // offers every step from one entry to the next to `allowed` before it is
  // taken; the first step refused ends the open with kDenied. Where a file
  // system keeps no owners, there is nothing to offer, and the path is
  // opened at once.
  virtual FolderResult OpenFolderStepByStep(const std::string& path,
                                            const PathStepRule& allowed) = 0;

  // Which directory `path` names now, its links followed as OpenFolder
  // follows them, without opening it.
  virtual IdentityResult FolderAt(const std::string& path) = 0;

  // Releases the folder; a failure loses nothing, since nothing is written
  // through a directory.
  virtual SystemError CloseFolder(FolderHandle folder) = 0;

  // From this call on, OpenExisting refuses a name that is a symbolic link,
  // with kLoop: in a directory that others may write, a link could be any
  // of theirs, aimed at a file of the running user's.
  virtual void FollowNoLinks() = 0;

  // The names of the entries of `folder` for which `wanted` is true, in no
  // particular order, without "." and "..": a folder of any size costs only
  // the memory of the names kept. On a failure the names read so far mean
  // nothing.
  virtual ListResult ListDirectory(FolderHandle folder,
                                   const std::function<bool(std::string_view)>& wanted) = 0;

  // In each call below, `name` is the name of an entry of `folder` itself,
  // with no separator in it. A `folder` or `handle` that this file system
  // did not give, or has released, fails with kInvalidHandle.

  // Opens an existing file for reading and writing; never creates, truncates
  // or locks it. A name that is not there fails with kNotFound; one that is
  // no plain file (a directory, a device) with kDenied.
  virtual OpenResult OpenExisting(FolderHandle folder, const std::string& name) = 0;

  // Which file the entry `name` of `folder` reaches now, as OpenExisting
  // would reach it (a link followed or not alike), without opening it.
  virtual IdentityResult FileAt(FolderHandle folder, const std::string& name) = 0;

  // Creates a new empty file with exactly the permissions `permissions`,
  // whatever the umask, and opens it for reading and writing. Fails with
  // kExists when the name is taken (also by a link), so an existing file is
  // never emptied.
  virtual OpenResult CreateNew(FolderHandle folder, const std::string& name,
                               FilePermissions permissions) = 0;

  // Whether CreateNew(folder, name) would create the file now, without
  // creating it: no error when the name is free and the folder takes new
  // entries, else the error the create would meet (kExists, kDenied,
  // kWriteProtected, ...).
  virtual SystemError MayCreate(FolderHandle folder, const std::string& name) = 0;

  // Reads up to `buffer.size()` bytes from `offset`, whatever an earlier call
  // did to the file position.
  virtual TransferResult ReadAt(FileHandle handle, std::uint64_t offset,
                                std::span<std::uint8_t> buffer) = 0;

  // Writes `bytes` at `offset`; the bytes are in the file when it returns.
  virtual TransferResult WriteAt(FileHandle handle, std::uint64_t offset,
                                 std::span<const std::uint8_t> bytes) = 0;

  virtual SizeResult Size(FileHandle handle) = 0;

  // Cuts the file off at `size` bytes.
  virtual SystemError Truncate(FileHandle handle, std::uint64_t size) = 0;

  // Makes what was written to the file, and its size, durable: on the disk
  // when it returns, so that a power loss or a crash of the system keeps it.
  // A write is in the file for every reader at once, but until a sync the
  // system may lose it, or keep some of a run's writes without others.
  virtual SystemError Sync(FileHandle handle) = 0;

  // Makes the entries of `folder` durable, so that a file created in it is
  // still there after a power loss.
  virtual SystemError SyncFolder(FolderHandle folder) = 0;

  // Releases the handle, also when it reports a failure.
  virtual SystemError Close(FileHandle handle) = 0;

  // Takes the lock of the open file without waiting for it: no error, or
  // kWouldBlock when another open of the file holds it in a way that
  // excludes this `kind`, or kNoLocks or kNotSupported where the file system
  // keeps no locks, or another error of the system. The lock belongs to this
  // open of the file and goes with its close, or with the process. An open
  // takes its lock once: one that holds a lock may be refused another
  // (Windows does not turn a shared lock into an exclusive one).
  virtual SystemError TryLock(FileHandle handle, LockKind kind) = 0;
};

}  // namespace glimrax
