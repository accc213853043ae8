// Where the game keeps what it writes for the user between runs, following the
// XDG base directory rules: $XDG_DATA_HOME (else ~/.local/share) for data the
// player would miss, such as preferences and scores; $XDG_STATE_HOME (else
// ~/.local/state) for things like logs. Every path ends in the game's own
// "redoubt" folder. This file only computes paths: it creates nothing, and the
// services that write there (preferences, log) create the folders they need.
#pragma once

#include <filesystem>
#include <string_view>

namespace rd {

enum class UserDirKind { Data, State };

// The rule itself, fed with the environment's values (empty = unset) so that
// tests need not change the process environment. A relative XDG value is
// ignored, as the XDG rules require; without a home either, the result is
// relative to the working directory.
std::filesystem::path ResolveUserDir(UserDirKind kind, std::string_view xdg_value, std::string_view home);

// The same rule applied to this process's environment, falling back to the
// password database when $HOME is unset.
std::filesystem::path UserDir(UserDirKind kind);

inline std::filesystem::path UserDataDir() { return UserDir(UserDirKind::Data); }
inline std::filesystem::path UserStateDir() { return UserDir(UserDirKind::State); }

}  // namespace rd
