// Where the run finds its host files in the data directory. Data copied from
// an old FAT or DOS disk often has upper-case names (TWDATA.DAT), so a file
// that is not there as the host game spells its name may be there in other
// letter case; the run then uses that entry, as long as there is only one.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamefiles/host_files.h"
#include "system/file_system.h"

namespace glimrax {

struct DataFileName {
  // The entry to use: `wanted` itself when it is listed or when nothing
  // matches it (a missing file keeps its own name, and a log is created
  // under it), else its one case variant.
  std::string name;
  // Two or more case variants of `wanted`, sorted, when `wanted` itself is
  // not listed: then no entry is chosen, and `name` is empty.
  std::vector<std::string> ambiguous;
};

// The entry of `entries` (the names in the data directory) that stands for
// the host file `wanted`. Names differ in case when they differ only in the
// letters A-Z and a-z; all other bytes must be equal. Only names count: what
// an entry is (a plain file, a directory) is left to the open.
DataFileName MatchDataFileName(std::string_view wanted, std::span<const std::string> entries);

// The names of the entries of the data folder under which the run opens the
// host files; empty for a file that has several case variants and no exact
// name, which the run cannot open since it will not guess.
class HostFileNames {
 public:
  const std::string& operator[](HostFile file) const { return names_[IndexOf(file)]; }
  std::string& operator[](HostFile file) { return names_[IndexOf(file)]; }

 private:
  std::array<std::string, kHostFileCount> names_;
};

struct HostFileLookup {
  HostFileNames names;
  // For each host file, by IndexOf: its case variants, sorted, when it has
  // several and is not there under its exact name; else empty. Each file's
  // ambiguity counts only where the run would open that file.
  std::array<std::vector<std::string>, kHostFileCount> ambiguous;
  // Why the directory could not be listed (no error when it could): a
  // directory that is missing or no directory at all explains a file not
  // found in it.
  SystemError listing_error;

  const std::vector<std::string>& AmbiguousVariants(HostFile file) const {
    return ambiguous[IndexOf(file)];
  }
};

// The names of the four host files in `folder`, from a single listing of it
// for the whole run. A folder that cannot be listed leaves every file its
// exact name. Case variants name the same number of bytes, so a name stays
// within the length that the data path was built for.
HostFileLookup FindHostFileNames(FileSystem& files, FolderHandle folder);

// The lookup of the host files' names in the open data folder, made when
// first asked for and then kept for the run: a run whose files are all there
// under their exact names never lists the folder.
class DataFolderNames {
 public:
  // `data_path` (which ends in "/") is the path that `folder` was opened by.
  DataFolderNames(FileSystem& files, const FolderResult& folder, std::string data_path)
      : files_(files),
        folder_(folder.folder),
        folder_identity_(folder.identity),
        data_path_(std::move(data_path)) {}

  FolderHandle folder() const { return folder_; }
  // Which folder it is, whatever path reaches it.
  const FileIdentity& folder_identity() const { return folder_identity_; }
  const std::string& data_path() const { return data_path_; }
  // The name under which the run opens `file` when nothing has needed the
  // listing: the host game's own spelling.
  static std::string ExactName(HostFile file);
  // The entry `name` as the operator knows it, for the console: the data
  // path followed by the name.
  std::string PathOf(const std::string& name) const { return data_path_ + name; }
  // Lists the folder, the first time only.
  const HostFileLookup& Lookup();

 private:
  FileSystem& files_;
  FolderHandle folder_;
  FileIdentity folder_identity_;
  std::string data_path_;
  std::optional<HostFileLookup> lookup_;
};

// `names` joined by ", ".
std::string JoinedNames(std::span<const std::string> names);

// "Error: several files match `wanted`: " and the first few of `variants`,
// with the count of the rest: one line, however many there are.
std::string AmbiguityMessage(std::string_view wanted, const std::vector<std::string>& variants);

}  // namespace glimrax
