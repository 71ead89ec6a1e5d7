/*
 * Turns a Lua data text into a checked list of movie names. LoadStartupMovieList opens the file
 * and checks its size, then hands the text to ReadStartupMovieList, which runs it in a temporary
 * Lua state and passes each string it reads through IsStartupMovieName before keeping it. The skip
 * query is separate and depends on nothing but the settings object passed in.
 */
#include "game/game/src/frontend/scaleformfrontend/startupmovies.h"

#include <algorithm>
#include <cstdint>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/configfile.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"

namespace FEHelpers
{
bool IsStartupMovieName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxStartupMovieName)
    {
        return false;
    }
    for (const char c : name)
    {
        // Plain ASCII ranges keep the answer independent of the locale. "intro_01" passes, while
        // "../intro" fails at its first dot.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-')
        {
            return false;
        }
    }
    return true;
}

bool ReadStartupMovieList(std::string_view text, const char* chunkName,
                          std::vector<std::string>& out)
{
    out.clear();
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    lua_State* L = state.GetState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "startup_movies");
    const int list = lua_gettop(L);
    if (!lua_istable(L, list))
    {
        lua_settop(L, top);
        return false;
    }
    // Lua arrays start at 1, so a table of 40 entries is read from 1 to 32.
    const size_t count = std::min(lua_objlen(L, list), kMaxStartupMovies);
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, list, static_cast<int>(i));
        // An exact type test: lua_isstring would also accept numbers. Entries of other types are
        // skipped without a trace.
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* name = lua_tolstring(L, -1, &length);
            // The explicit length lets the name check see embedded zeros. The view points into
            // Lua's string, so it is copied into the list before the pop below.
            const std::string_view view(name, length);
            if (IsStartupMovieName(view))
            {
                out.emplace_back(view);
            }
            else
            {
                dbTracef("FE -- start-up movie %zu of '%s' is not a movie name: dropped", i,
                         chunkName);
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

std::vector<std::string> LoadStartupMovieList(const char* path)
{
    std::vector<std::string> names;
    std::string text;
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    constexpr size_t kMaxFileSize = 1 << 20;
    if (!stream || stream.Length() > kMaxFileSize)
    {
        dbTracef("FE -- No start-up movie list '%s'", path);
        return names;
    }
    std::string error;
    if (!velloc::ReadSourceStream(stream, kMaxFileSize, text, error) ||
        !ReadStartupMovieList(text, path, names))
    {
        dbTracef("FE -- The start-up movie list '%s' could not be read", path);
        names.clear();
    }
    return names;
}
bool AreStartupMoviesSkippable(ConfigFile* localSettings)
{
    int32_t forceWatch = 0;
    if (localSettings != nullptr)
    {
        localSettings->SelectSection("");
        if (!localSettings->GetInt("force_watch_movies", forceWatch))
        {
            forceWatch = 0;
        }
    }
    return forceWatch != 1;
}
}  // namespace FEHelpers
