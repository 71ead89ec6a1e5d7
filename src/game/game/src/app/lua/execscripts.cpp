/*
 * Opens plain Lua files and runs them in the global Lua state at mission start and at game end.
 * Both runners pick a file from a command-line option or, in a developer session, a fixed name,
 * and pass it to one shared loader. The loader reports whether the file opened apart from whether
 * the script ran, and the runners choose their trace from that difference. Mission start then
 * looks for a local script whichever branch ran before.
 */
#include "game/game/src/app/lua/execscripts.h"

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filepathhdraw.h"
#include "engine/platform/options.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/gameapp.h"

namespace
{
constexpr size_t kMaxExecPath = 260;
constexpr size_t kMaxGameEndExecPath = 256;
constexpr const char* kLocalExecLocations[] = {"SETTINGS:localexec.lua", "DATA:localexec.lua"};

bool IsDeveloper()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr ? app->IsDeveloperMode() : Plat::Options::Exist("dev");
}

// The option's value cut to `size` characters; "" when absent or empty.
std::string OptionValue(const char* name, size_t size)
{
    const char* value = Plat::Options::Get(name);
    return value != nullptr ? std::string(value).substr(0, size) : std::string();
}

bool FileOpens(const std::string& path)
{
    // The probing stream is a temporary that ends with this statement, so a later run opens the
    // file again.
    return fs::FilePathHDRaw::UnaliasedFileOpen(path, fs::ByteStream::ModeRead).IsOpen();
}
}  // namespace

bool RunGlobalLuaFile(const std::string& path, bool& opened)
{
    fs::ByteStreamProxy stream =
        fs::FilePathHDRaw::UnaliasedFileOpen(path, fs::ByteStream::ModeRead);
    opened = stream.IsOpen();
    if (!opened)
    {
        return false;
    }
    // The state is taken only once the file is open, so a missing file never waits for the lock.
    // `state` lives until the return and so holds the lock while the script loads and runs.
    MTGlobalLua::ScopedState state = MTGlobalLua::GetScopedState();
    if (!state)
    {
        return false;
    }
    return VellocSave::LoadLua(*state.Get(), stream, path.c_str(), VellocSave::Mode::Script);
}

std::string FindLocalExecScript()
{
    for (const char* location : kLocalExecLocations)
    {
        // A fresh copy for each location, because the alias conversion rewrites the string in
        // place and the result is the disk path returned.
        std::string path = location;
        if (fs::FilePath::ConvertFromAlias(path) && FileOpens(path))
        {
            return path;
        }
    }
    return std::string();
}

void RunMissionStartExecScripts()
{
    bool opened = false;
    const std::string exec = OptionValue("exec", kMaxExecPath);
    if (!exec.empty())
    {
        if (!RunGlobalLuaFile(exec, opened) && opened)
        {
            dbTracef("GAME -- Failed to run auto-exec file");
        }
        if (!opened)
        {
            dbTracef("GAME -- Failed to open auto-exec file '%s'", exec.c_str());
        }
    }
    else if (IsDeveloper())
    {
        // A missing file is silent here, since nobody asked for it by name; only one that opened
        // and then failed is traced.
        if (!RunGlobalLuaFile("autoexec.lua", opened) && opened)
        {
            dbTracef("GAME -- Failed to run auto-exec file");
        }
    }
    const std::string local = FindLocalExecScript();
    if (!local.empty())
    {
        RunGlobalLuaFile(local, opened);
    }
}

void RunGameEndExecScripts()
{
    bool opened = false;
    const std::string exec = OptionValue("gameendexec", kMaxGameEndExecPath);
    if (!exec.empty())
    {
        RunGlobalLuaFile(exec, opened);
        if (!opened)
        {
            dbTracef("GAME -- Failed to open auto-exec-end file '%s'", exec.c_str());
        }
    }
    else if (IsDeveloper())
    {
        RunGlobalLuaFile("autoexec_end.lua", opened);
    }
}
