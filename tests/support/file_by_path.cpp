#include "file_by_path.h"

#include <gtest/gtest.h>

namespace glimrax::testing {

FileInFolder OpenFolderOf(FileSystem& files, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return FileInFolder{files.OpenFolder(folder).folder, path.substr(slash + 1)};
}

FolderHandle FolderOf(FileSystem& files, const std::string& path) {
  const FolderResult opened = files.OpenFolder(path);
  EXPECT_TRUE(opened.error.ok()) << path;
  return opened.folder;
}

IoStatus OpenRecordFileAt(FileSystem& files, HostFile which, const std::string& path,
                          RecordFile& file) {
  const FileInFolder entry = OpenFolderOf(files, path);
  return OpenRecordFile(files, which, entry.folder, entry.name, path, file);
}

}  // namespace glimrax::testing
