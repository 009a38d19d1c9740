/*
 * Opens and closes the run's record files as a group, each in the slot that its host file's index
 * picks, and passes the first failure up to the caller.
 */
#include "folder/host_record_files.h"

namespace glimrax {

IoStatus HostRecordFiles::OpenAll(FileSystem& files, const DataFolderNames& folder,
                                  const HostFileNames& names) {
  for (const HostFileFacts& facts : kHostFiles) {
    // The slot of any other host file stays as constructed, so it must not be used as an open
    // file.
    if (!IsRecordFile(facts)) continue;
    const std::string& name = names[facts.file];
    const IoStatus opened = OpenRecordFile(files, facts.file, folder.folder(), name,
                                           folder.PathOf(name), files_[IndexOf(facts.file)]);
    if (!opened.ok()) return opened;
  }
  return {};
}

IoStatus HostRecordFiles::CloseAll() {
  for (const HostFile file : InCheckOrder()) {
    if (!IsRecordFile(FactsOf(file))) continue;
    const IoStatus closed = CloseRecordFile((*this)[file]);
    if (!closed.ok()) return closed;
  }
  return {};
}

}  // namespace glimrax
