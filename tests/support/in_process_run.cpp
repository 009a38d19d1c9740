#include "in_process_run.h"

#include "app/integrity_stamp.h"
#include "app/run_driver.h"
#include "program_run.h"

namespace glimrax::testing {
namespace {

// A stamped stand-in for the program file, made once per test process.
const std::string& StampedProgramFile() {
  static const TemporaryFolder folder;
  static const std::string path = [] {
    std::vector<unsigned char> image = {'s', 't', 'a', 'n', 'd', '-', 'i', 'n'};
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
                        FixedClock& clock, Console& console, RandomSource* independent_draws) {
  RunEnvironment environment{files, clock, console, StampedProgramFile(), independent_draws};
  return RunGlimrax(arguments, environment);
}

InProcessRun RunInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                          FixedClock& clock, RandomSource* independent_draws) {
  RecordedConsole recorded;
  InProcessRun run;
  run.outcome = RunInProcess(arguments, files, clock, recorded.console, independent_draws);
  run.console_text = recorded.screen.text;
  run.glyph_attributes = recorded.screen.glyph_attributes;
  return run;
}

}  // namespace glimrax::testing
