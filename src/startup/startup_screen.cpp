/*
 * Writes start-up's lines and turns the self-check's verdict into a yes or no. The colours are
 * console state that carries over from one function to the next: CheckOwnIntegrity sets none, so
 * its messages take the colour in force, light blue right after ShowBanner.
 */
#include "startup/startup_screen.h"

#include <string_view>

#include "selfcheck/program_check.h"
#include "startup/version.h"

namespace glimrax {
namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kCyan = 3;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kWhite = 15;

}  // namespace

void ShowBanner(Console& console) {
  console.SetTextBackground(kBlack);
  console.SetTextColor(kBlue);
  for (int i = 0; i < 3; ++i) console.ConsoleWriteLine("");
  console.ConsoleWriteLine(std::string("Glimrax v") + kVersion + " - by the Glimrax developers");
  console.SetTextColor(kLightBlue);
  console.ConsoleWriteLine("Random cloak failures for the players of the host game");
  console.ConsoleWriteLine("");
}

bool CheckOwnIntegrity(Console& console, const ProgramFile& program_file) {
  // Each warning is followed by what the operator can do about it.
  constexpr std::string_view kInstallAgain =
      "Install the program again as it was built; a stripped or otherwise changed copy always "
      "fails this check.";
  switch (CheckProgramFile(program_file)) {
    case IntegrityVerdict::kIntact:
      console.ConsoleWriteLine("Integrity check: program file intact.");
      return true;
    // A file without a stamp fails just as a changed one does; kIntact alone gives true.
    case IntegrityVerdict::kUnstamped:
      console.ConsoleWriteLine("Warning: integrity check failed, the program file has no stamp.");
      console.ConsoleWriteLine(kInstallAgain);
      return false;
    case IntegrityVerdict::kChanged:
      console.ConsoleWriteLine("Warning: integrity check failed, the program file has changed.");
      console.ConsoleWriteLine(kInstallAgain);
      return false;
    // Nothing is known of the file's bytes here, so the advice is about access to the file, not
    // about installing it again.
    case IntegrityVerdict::kUnreadable:
      console.ConsoleWriteLine("Warning: integrity check failed, the program file cannot be read.");
      console.ConsoleWriteLine(
          "The program reads its own file at every start: make it readable for the user who "
          "runs it.");
      return false;
  }
  // Reached only with a value outside the enumeration, which counts as a failure.
  return false;
}

void ShowOdds(Console& console, std::int16_t prob) {
  console.SetTextColor(kLightRed);
  console.ConsoleWrite("Probability of cloak failer: ");
  console.SetTextColor(kWhite);
  console.ConsoleWriteLine(prob);
}

// Sets the text colour alone: the black background is the one ShowBanner set, so the banner has to
// come first.
void StartPassColours(Console& console) {
  console.SetTextColor(kCyan);
  console.ConsoleWriteLine("");
}

}  // namespace glimrax
