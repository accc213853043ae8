/*
 * Opens the input as a preferences file, sets a value and saves, then opens the result afresh to
 * see that it loads without log lines.
 */
#include "fuzz/fuzz_targets.h"

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/preferences.h"

namespace rd::fuzz {

namespace fs = std::filesystem;

void RunPreferences(std::span<const uint8_t> input) {
  const fs::path dir = WorkDir() / "preferences";
  // WriteInput makes the folder again, so nothing an earlier input saved is left beside this one.
  fs::remove_all(dir);
  const fs::path file = WriteInput("preferences/preferences.json", input);
  std::vector<std::string> lines;
  {
    auto prefs = CreateFilePreferences(file, [&](std::string_view l) { lines.emplace_back(l); });
    prefs->GetInt("highScore");
    prefs->GetString("playerName");
    // Rewriting what survived the read must give a file that reads clean.
    prefs->SetInt("fuzzRound", 1);
    Expect(prefs->Save(), "preferences", "could not save into the work folder");
  }
  for (const std::string& l : lines)
    Expect(l.find(file.string()) != std::string::npos, "preferences", "log line does not name the file: " + l);
  // Drops what the raw input caused, so the last check sees only lines from the rewritten file.
  lines.clear();
  auto reread = CreateFilePreferences(file, [&](std::string_view l) { lines.emplace_back(l); });
  Expect(reread->GetInt("fuzzRound") == 1, "preferences", "a saved value did not come back");
  // The message is built even when the check holds, hence the guard before lines[0].
  Expect(lines.empty(), "preferences", "a file the game wrote reads with faults: " + (lines.empty() ? "" : lines[0]));
}

}  // namespace rd::fuzz
