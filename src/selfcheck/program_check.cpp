/*
 * Judges the program's own file inside ViewProgramFile's callback, and reports it unreadable
 * unless the view succeeds and the callback has set a verdict.
 */
#include "selfcheck/program_check.h"

namespace glimrax {

IntegrityVerdict CheckProgramFile(const ProgramFile& file) {
  IntegrityVerdict verdict = IntegrityVerdict::kUnreadable;
  const bool seen = ViewProgramFile(file, [&verdict](std::span<const std::uint8_t> image) {
    verdict = CheckStampedImage(image);
  });
  return seen ? verdict : IntegrityVerdict::kUnreadable;
}

}  // namespace glimrax
