/*
 * Probes a file by opening it and closing it again at once: one function reduces the outcome to
 * yes or no, the other hands back the error.
 */
#include "folder/file_exists.h"

namespace glimrax {

bool FileExists(FileSystem& files, FolderHandle folder, const std::string& name) {
  if (name.empty()) return false;
  const OpenResult opened = files.OpenExisting(folder, name);
  if (!opened.error.ok()) return false;
  return files.Close(opened.handle).ok();
}

SystemError OpenRefusal(FileSystem& files, FolderHandle folder, const std::string& name) {
  const OpenResult opened = files.OpenExisting(folder, name);
  if (!opened.error.ok()) return opened.error;
  return files.Close(opened.handle);
}

}  // namespace glimrax
