// The balance report of many autoplayed runs of one level: a CSV with one
// row per wave per seed (life left, each resource kind at the wave's start
// and end, towers on the field, whether that seed's run was won) and a
// plot of it drawn by gnuplot, run as a child program on a script file
// written beside the data. The runner plays the seeds (one engine each, in
// turn) and hands the records here; this file plays nothing and reads no
// game state.
//
// The folder the user names is used as a path and nothing else: it is made
// when missing, and its name never reaches a shell or the gnuplot script
// (gnuplot runs inside the folder and names its files relatively).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/redoubt/level_autoplay.h"

namespace rd {

struct SeedRun {
  uint64_t seed = 0;
  bool won = false;
  int life = 0;  // at the end
  long long frames = 0;
  std::vector<std::string> resourceNames;  // the level's resource kinds
  std::vector<WaveRecord> waves;
};

// The CSV's first line, for `resourceNames` (the level's resource kinds).
std::string BalanceHeader(const std::vector<std::string>& resourceNames);

// Makes `dir` when missing and writes dir/balance.csv; false with `error`
// naming the path and the reason.
bool WriteBalanceCsv(const std::filesystem::path& dir, const std::vector<std::string>& resourceNames,
                     const std::vector<SeedRun>& runs, std::string& error);

enum class PlotResult { Written, NoGnuplot, Failed };

// Writes dir/balance.gp and runs gnuplot on it, which draws dir/balance.png
// from dir/balance.csv. `message` says what went wrong (or which program
// drew it).
PlotResult PlotBalance(const std::filesystem::path& dir, const std::vector<std::string>& resourceNames,
                       std::string& message);

// The first executable `name` on $PATH, or empty.
std::filesystem::path FindOnPath(const std::string& name);

}  // namespace rd
