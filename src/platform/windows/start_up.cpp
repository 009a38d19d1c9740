// The start's steps that are Windows' own: none for the standard streams or
// the signals, which a Windows program does not meet; the system's parts.
#include "system/start_up.h"

#include "platform/windows/clock.h"
#include "platform/windows/file_system.h"
#include "platform/windows/process_identity.h"
#include "platform/windows/random_source.h"

namespace glimrax {

// A stream that is closed has no handle for a file to take: the files stay
// apart from the streams as they are.
bool HoldStandardStreams(ProgramFile& /*program_file*/) { return true; }

// A write to a pipe whose reader has gone fails with ERROR_NO_DATA, and no
// signal ends the process.
void LetWritesToAGoneReaderFail() {}

// A write that a quota or the disk refuses fails; there is no signal.
void LetWritesPastTheSizeLimitFail() {}

SystemParts MakeSystemParts() {
  return SystemParts{std::make_unique<WindowsFileSystem>(), std::make_unique<WindowsClock>(),
                     std::make_unique<WindowsProcessIdentity>(),
                     std::make_unique<WindowsRandomSource>()};
}

}  // namespace glimrax
