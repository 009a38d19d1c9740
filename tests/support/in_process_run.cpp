/*
 * Routes the overloads of RunInProcess to one place: those that return an InProcessRun go through
 * RecordedRun, which supplies the console, and each path ends in the overload that builds a
 * RunEnvironment and calls RunGlimrax. The file system and the clock belong to the caller, so what
 * one run leaves in them is there for the next. Snapshot and PutFiles carry the host files out of
 * one memory file system and into another, or back.
 */
#include "in_process_run.h"

#include "fake_process_identity.h"
#include "program_run.h"
#include "run/run_driver.h"
#include "selfcheck/integrity_stamp.h"

namespace glimrax::testing {
namespace {

// A stamped stand-in for the program file, made once per test process.
const std::string& StampedProgramFile() {
  // Declared before the path, whose initializer writes into this folder; statics are destroyed in
  // reverse order, so the folder also outlives the path.
  static const TemporaryFolder folder;
  static const std::string path = [] {
    std::vector<unsigned char> image = {'s', 't', 'a', 'n', 'd', '-', 'i', 'n'};
    // Computed over the eight bytes alone, so it must be made before the insert below lengthens
    // the image.
    const auto stamp = MakeStamp(image);
    image.insert(image.end(), stamp.begin(), stamp.end());
    const std::string file = folder.path() + "/program";
    WriteFileBytes(file, image);
    return file;
  }();
  return path;
}

}  // namespace

void PutHostData(MemoryFileSystem& files, const HostData& data) {
  files.Put(PlayersName(), data.players);
  files.Put(ShipsName(), data.ships);
  files.Put(MessagesName(), data.messages);
}

RunOutcome RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                        FixedClock& clock, Console& console, ProcessIdentity& identity,
                        RandomSource* independent_draws) {
  // The memory file system names its files the POSIX way, on every system.
  RunEnvironment environment{
      files, clock, console, StampedProgramFile(), identity, independent_draws, PathForm::kPosix};
  return RunGlimrax(arguments, environment);
}

RunOutcome RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                        FixedClock& clock, Console& console) {
  // A fresh identity for each call, so a change of user in one run does not reach the next.
  FakeProcessIdentity identity;
  return RunInProcess(arguments, files, clock, console, identity);
}

namespace {

InProcessRun RecordedRun(const std::vector<std::string>& arguments, FileSystem& files,
                         FixedClock& clock, ProcessIdentity& identity,
                         RandomSource* independent_draws) {
  RecordedConsole recorded;
  InProcessRun run;
  run.outcome =
      RunInProcess(arguments, files, clock, recorded.console, identity, independent_draws);
  run.console_text = recorded.screen.text;
  run.glyph_attributes = recorded.screen.glyph_attributes;
  return run;
}

}  // namespace

InProcessRun RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                          FixedClock& clock, ProcessIdentity& identity) {
  return RecordedRun(arguments, files, clock, identity, nullptr);
}

InProcessRun RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                          FixedClock& clock, RandomSource* independent_draws) {
  FakeProcessIdentity identity;
  return RecordedRun(arguments, files, clock, identity, independent_draws);
}

FileSet Snapshot(const MemoryFileSystem& files) {
  FileSet set;
  for (const std::string& name : {PlayersName(), ShipsName(), MessagesName(), LogName()}) {
    // Contents needs a name that exists, so a file that is not there is left out of the set.
    if (files.Has(name)) set[name] = files.Contents(name);
  }
  return set;
}

// Files that `set` lacks stay as they are: a set without the log does not remove a log already in
// `files`.
void PutFiles(MemoryFileSystem& files, const FileSet& set) {
  for (const auto& [name, bytes] : set) files.Put(name, bytes);
}

}  // namespace glimrax::testing
