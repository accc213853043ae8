/*
 * Works out a per-user folder: UserDir reads the environment and hands the values to
 * ResolveUserDir, which makes the choice from its arguments alone.
 */
#include "platform/host/data_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace rd {
namespace {

constexpr std::string_view kGameFolder = "redoubt";

// Unset and empty variables both come back as an empty view.
std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

// $HOME wins over the password database, as shells and other programs do; the
// database covers services started without a login environment.
std::string HomeFromPasswd() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  // pw_dir points into buffer, so the text is copied into the returned string before buffer goes
  // away.
  return found->pw_dir;
}

}  // namespace

std::filesystem::path ResolveUserDir(UserDirKind kind, std::string_view xdg_value, std::string_view home) {
  std::filesystem::path xdg(xdg_value);
  // For Data, "/x" gives "/x/redoubt"; "x" is passed over, and home "/home/u" gives
  // "/home/u/.local/share/redoubt".
  if (!xdg_value.empty() && xdg.is_absolute()) return xdg / kGameFolder;
  std::filesystem::path base = home.empty() ? std::filesystem::path(".") : std::filesystem::path(home);
  base /= ".local";
  base /= kind == UserDirKind::Data ? "share" : "state";
  return base / kGameFolder;
}

std::filesystem::path UserDir(UserDirKind kind) {
  std::string_view xdg = Env(kind == UserDirKind::Data ? "XDG_DATA_HOME" : "XDG_STATE_HOME");
  std::string home(Env("HOME"));
  if (home.empty()) home = HomeFromPasswd();
  return ResolveUserDir(kind, xdg, home);
}

}  // namespace rd
