#pragma once

// The list of start-up movies the front end plays first: the Lua data file
// "DATA:config/startup_movies.lua" sets `startup_movies` to an array of movie names, each the
// base name of a video description in the movies folder ("movies:<name>.lua"). A name is
// kept only when it is 1 to 64 letters, digits, '_' or '-' (never a path); others are traced
// and dropped; entries after the 32nd are ignored. A missing or broken file is an empty list. Main
// thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ConfigFile;

namespace FEHelpers
{
inline constexpr const char* kStartupMovieListFile = "DATA:config/startup_movies.lua";
inline constexpr size_t kMaxStartupMovieName = 64;
inline constexpr size_t kMaxStartupMovies = 32;  // entries read; later ones are ignored

// Whether a name may stand in "movies:%s.lua".
bool IsStartupMovieName(std::string_view name);
// The names of the text, in order; false (and an empty list) when the text does not run or
// sets no list.
bool ReadStartupMovieList(std::string_view text, const char* chunkName,
                          std::vector<std::string>& out);
// The list of the file (at most 1 MB); empty when it cannot be read.
std::vector<std::string> LoadStartupMovieList(const char* path = kStartupMovieListFile);
// Whether Escape may skip a start-up movie: unless the user settings' "force_watch_movies"
// (top section) is 1. Null settings (none loaded) allow it.
bool AreStartupMoviesSkippable(ConfigFile* localSettings);
}  // namespace FEHelpers
