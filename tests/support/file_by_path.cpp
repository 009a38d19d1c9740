/*
 * Splits a whole path at its last slash and opens the folder part, so tests can call layers that
 * take an open folder and a name.
 */
#include "file_by_path.h"

namespace glimrax::testing {

FileInFolder OpenFolderOf(FileSystem& files, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  return FileInFolder{files.OpenFolder(folder).folder, path.substr(slash + 1)};
}

IoStatus OpenRecordFileAt(FileSystem& files, HostFile which, const std::string& path,
                          RecordFile& file) {
  const FileInFolder entry = OpenFolderOf(files, path);
  return OpenRecordFile(files, which, entry.folder, entry.name, path, file);
}

}  // namespace glimrax::testing
