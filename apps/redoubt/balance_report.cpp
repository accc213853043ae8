/*
 * Turns per-wave records of many runs into CSV rows, then has a child gnuplot process draw three
 * panels from them. The two halves share no state in memory, only the folder and the column order,
 * so a change to the header must be matched in the row writer and in the plot's column numbers.
 * WriteBalanceCsv has to run first, because PlotBalance neither makes the folder nor writes the
 * data. Failures come back as a return value with a message.
 */
#include "apps/redoubt/balance_report.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace rd {
namespace {

constexpr const char* kCsv = "balance.csv";
constexpr const char* kScript = "balance.gp";
constexpr const char* kPng = "balance.png";

// A resource name as a CSV column: letters, digits and underscores only, so
// a name with a comma or a quote cannot shift the columns.
std::string Column(const std::string& name) {
  std::string s;
  // The cast matters because isalnum is undefined for negative char values. "Fire-gem 2" becomes
  // "Fire_gem_2"; two names may end up equal, which does no harm to the plot, as it picks columns
  // by number.
  for (char c : name) s += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return s.empty() ? "resource" : s;
}

bool MakeFolder(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // create_directories returns false for a folder that already exists, so the error code and the
  // path itself are tested instead of its result.
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot make the report folder " + dir.string() + ": " + (ec ? ec.message() : "not a folder");
    return false;
  }
  return true;
}

}  // namespace

std::string BalanceHeader(const std::vector<std::string>& resourceNames) {
  // One resource named gold gives "seed,wave,life,gold_start,gold_end,towers,won".
  std::string h = "seed,wave,life";
  // Appended piece by piece: GCC 12 misreads `"," + name + ...` as an
  // overlapping copy and warns in release builds.
  for (const std::string& n : resourceNames) {
    const std::string c = Column(n);
    h.append(",").append(c).append("_start,").append(c).append("_end");
  }
  return h + ",towers,won";
}

bool WriteBalanceCsv(const std::filesystem::path& dir, const std::vector<std::string>& resourceNames,
                     const std::vector<SeedRun>& runs, std::string& error) {
  if (!MakeFolder(dir, error)) return false;
  const std::filesystem::path file = dir / kCsv;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  out << BalanceHeader(resourceNames) << '\n';
  // A record with fewer amounts than there are names is padded with 0, which keeps towers and won
  // under their headings.
  auto value = [](const std::vector<int>& v, size_t i) { return i < v.size() ? v[i] : 0; };
  for (const SeedRun& run : runs)
    for (const WaveRecord& w : run.waves) {
      out << run.seed << ',' << w.wave << ',' << w.lifeEnd;
      for (size_t i = 0; i < resourceNames.size(); ++i)
        out << ',' << value(w.resourcesStart, i) << ',' << value(w.resourcesEnd, i);
      out << ',' << w.towersEnd << ',' << (run.won ? 1 : 0) << '\n';
    }
  // Flushing brings out errors still hidden by buffering, such as a full disk, before success is
  // reported.
  out.flush();
  if (!out) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::filesystem::path FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    // With no colon left, find gives npos and min turns it into the length. For "/a:/b" the pieces
    // are 0 to 2 and 3 to 5, then start becomes 6 and the loop ends.
    const size_t end = std::min(all.find(':', start), all.size());
    const std::string dir = all.substr(start, end - start);
    if (!dir.empty()) {
      const std::filesystem::path p = std::filesystem::path(dir) / name;
      // Directories can pass the X_OK test too, hence the second check.
      if (::access(p.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(p)) return p;
    }
    start = end + 1;
  }
  return {};
}

PlotResult PlotBalance(const std::filesystem::path& dir, const std::vector<std::string>& resourceNames,
                       std::string& message) {
  const size_t resourceKinds = resourceNames.size();
  const std::filesystem::path gnuplot = FindOnPath("gnuplot");
  if (gnuplot.empty()) {
    message = "gnuplot is not installed (not found on PATH), so no " + (dir / kPng).string() +
              " was drawn; the CSV is complete (tools/install-deps.sh installs gnuplot-nox)";
    return PlotResult::NoGnuplot;
  }
  // Titles are the CSV's column names (letters, digits, underscores), so
  // no quote from the content reaches the script. Columns: 1 seed, 2 wave, 3 life, then start and end of each resource
  // kind, then towers and won.
  const int firstEnd = 5, towers = 4 + 2 * static_cast<int>(resourceKinds), won = towers + 1;
  const std::filesystem::path script = dir / kScript;
  {
    // The enclosing block closes the stream, so the script is written out before gnuplot starts.
    std::ofstream gp(script, std::ios::binary | std::ios::trunc);
    if (!gp) {
      message = "cannot write " + script.string() + ": " + std::strerror(errno);
      return PlotResult::Failed;
    }
    // Points are shifted sideways by seed so that equal lives do not hide each other: seed 7 gives
    // (7-5)*0.03, or 0.06 of a wave, and the shift stays within 0.15.
    gp << "# Drawn by redoubt --report from balance.csv in this folder.\n"
       << "set terminal pngcairo size 1000,900 noenhanced\n"
       << "set output '" << kPng << "'\n"
       << "set datafile separator ','\n"
       << "set multiplot layout 3,1\n"
       << "set grid\n"
       << "set xlabel 'wave'\n"
       << "set title 'life left at the end of each wave (green: the seed was won, red: lost)'\n"
       << "set ylabel 'life'\n"
       << "plot '" << kCsv << "' skip 1 using ($2+(int($1)%11-5)*0.03):3:(column(" << won
       << ") > 0 ? 0x2ca02c : 0xd62728) with points pt 7 ps 0.6 lc rgb variable notitle\n"
       << "set title 'mean resources at the end of each wave, over all seeds'\n"
       << "set ylabel 'amount'\n";
    // With two kinds, columns 4 to 7 hold start, end, start, end, so the ends are 5 and 7, towers
    // is 8 and won is 9.
    if (resourceKinds > 0) {
      gp << "plot ";
      for (size_t i = 0; i < resourceKinds; ++i)
        gp << (i ? ", " : "") << "'" << kCsv << "' skip 1 using 2:" << firstEnd + 2 * static_cast<int>(i)
           << " smooth unique with linespoints title '" << Column(resourceNames[i]) << "'";
      gp << "\n";
    } else {
      // An empty panel still takes the second slot, so the towers plot stays in the third.
      gp << "plot 0 notitle\n";
    }
    // "smooth unique" averages rows with the same wave, so a seed without a row for that wave does
    // not count in its mean.
    gp << "set title 'mean towers on the field at the end of each wave'\n"
       << "set ylabel 'towers'\n"
       << "plot '" << kCsv << "' skip 1 using 2:" << towers << " smooth unique with linespoints notitle\n"
       << "unset multiplot\n";
    if (!gp) {
      message = "cannot write " + script.string();
      return PlotResult::Failed;
    }
  }
  std::error_code ec;
  // With the old picture removed, the check after the run cannot mistake it for a new one.
  std::filesystem::remove(dir / kPng, ec);
  // gnuplot runs in the report folder on the script's plain name: the
  // user's path is handed to no shell and written into no script.
  const pid_t pid = ::fork();
  if (pid < 0) {
    message = std::string("cannot start gnuplot: ") + std::strerror(errno);
    return PlotResult::Failed;
  }
  if (pid == 0) {
    // The child leaves through _exit so that it does not flush stdio buffers copied from the
    // parent or run its exit handlers. Codes 126 and 127 reach the parent as gnuplot's exit
    // status.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    char* argv[] = {const_cast<char*>("gnuplot"), const_cast<char*>(kScript), nullptr};
    ::execv(gnuplot.c_str(), argv);
    ::_exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait while the child is still running, so EINTR only means waiting
  // again.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      message = std::string("lost track of gnuplot: ") + std::strerror(errno);
      return PlotResult::Failed;
    }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    message = gnuplot.string() + " " + script.string() + " failed (" +
              (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) + ")";
    return PlotResult::Failed;
  }
  if (!std::filesystem::is_regular_file(dir / kPng)) {
    message = gnuplot.string() + " ran but drew no " + (dir / kPng).string();
    return PlotResult::Failed;
  }
  message = "drawn by " + gnuplot.string();
  return PlotResult::Written;
}

}  // namespace rd
