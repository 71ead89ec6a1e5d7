/*
 * Finds the Lua file that holds the HUD's key bindings, turns its strings into key combinations
 * and answers lookups by binding name. Loading first settles file ages: an outdated user file is
 * backed up and removed, and the reference copy is refreshed. Both the file and the text loader
 * end in LoadFromState, which fills two local tables through ReadBindings and moves them into the
 * members only when something usable was read. FindKey then reads those members, with the grid
 * table in front while grid keys are on.
 */
#include "game/gamemodui/modinputbinder.h"

#include <lua.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/keynames.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
struct GridKeyNames
{
    std::vector<std::string> names[4];
};

// Built on the first call and not changed afterwards, which is why GetGridKeyName may hand out
// c_str() pointers into it.
const GridKeyNames& GetGridKeyNames()
{
    static const GridKeyNames table = []
    {
        GridKeyNames made;
        for (int i = 1; i <= 7; ++i)
        {
            made.names[0].push_back("AB_key_" + std::to_string(i));
        }
        for (int i = 1; i <= 4; ++i)
        {
            made.names[1].push_back("UU_key_" + std::to_string(i));
        }
        const auto addGrid =
            [](std::vector<std::string>& out, const char* prefix, int rows, int cols)
        {
            for (int row = 1; row <= rows; ++row)
            {
                for (int col = 1; col <= cols; ++col)
                {
                    // Rows are the outer loop, so the index runs along a row first: with 3
                    // columns, index 4 is Row2_Col2; with 6 columns, index 7 is Row2_Col2 as well.
                    out.push_back(std::string(prefix) + "_Row" + std::to_string(row) + "_Col" +
                                  std::to_string(col));
                }
            }
        };
        addGrid(made.names[2], "HU", 4, 3);
        addGrid(made.names[3], "UC", 3, 6);
        return made;
    }();
    return table;
}

// The string entries of the table on top of the state into `table`; true when a table entry
// was seen among them.
bool ReadBindings(Velloc& state, ModInputBinder::KeyTable& table)
{
    bool sawTable = false;
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        const int type = it.GetType();
        if (type == LUA_TTABLE)
        {
            // A nested table is only reported, not read. LoadFromState uses the answer to decide
            // whether looking for "grid_keys" is worthwhile.
            sawTable = true;
            continue;
        }
        if (type != LUA_TSTRING)
        {
            continue;
        }
        const char* name = it.GetName();
        if (name == nullptr || *name == '\0')
        {
            continue;
        }
        std::array<char, ModInputBinder::kMaxComboNameLength + 1> buffer{};
        if (!state.GetString(name, buffer.data(), buffer.size()))
        {
            continue;
        }
        const Plat::Input::ComboKey combo = Plat::Input::GetComboKeyFromName(buffer.data());
        // One bad combination costs only its own entry; the rest of the file still loads.
        if (combo.keyCount <= 0 || combo.IsEmpty())
        {
            dbTracef("MOD UI LoadKeys - Invalid key combo (%s) found.", name);
            continue;
        }
        ModInputBinder::KeyBinding binding;
        binding.combo = combo;
        // The shown name is made from the parsed combination and not copied from the file, so
        // different spellings of one combination show alike.
        binding.displayName = base::Utf8ToUtf16(Plat::Input::GetComboKeyName(combo));
        if (binding.displayName.size() > ModInputBinder::kMaxDisplayNameLength)
        {
            binding.displayName.resize(ModInputBinder::kMaxDisplayNameLength);
        }
        table[name] = std::move(binding);
    }
    return sawTable;
}
}  // namespace

Plat::Input::ComboKey ModInputBinder::EmptyCombo()
{
    Plat::Input::ComboKey combo;
    combo.keyCount = 0;
    return combo;
}

const char* ModInputBinder::GetGridKeyName(int32_t index, int32_t keyType, int32_t traceValue)
{
    if (keyType >= 0 && keyType < 4)
    {
        const std::vector<std::string>& names = GetGridKeyNames().names[keyType];
        if (index >= 0 && static_cast<size_t>(index) < names.size())
        {
            return names[static_cast<size_t>(index)].c_str();
        }
    }
    dbTracef(
        "ModInputBinder::GetGridKeyName - failed to find grid key name. keyType[%d], "
        "index[%i]",
        traceValue, index);
    return nullptr;
}

bool ModInputBinder::FindKey(const char* name, KeyBinding& out) const
{
    if (name == nullptr || *name == '\0')
    {
        return false;
    }
    // Reset before the search, so a miss leaves an unbound binding in `out` and not the result of
    // an earlier call.
    out = KeyBinding{};
    if (m_gridKeys)
    {
        const auto grid = m_gridTable.find(name);
        if (grid != m_gridTable.end())
        {
            out = grid->second;
            return true;
        }
    }
    // Reached with grid keys on as well: a name the grid table lacks falls back to its main
    // binding.
    const auto found = m_keys.find(name);
    if (found == m_keys.end())
    {
        return false;
    }
    out = found->second;
    return true;
}

bool ModInputBinder::LoadFromState(Velloc& state, const char* source)
{
    if (state.GetType("bindings") != LUA_TTABLE || !state.PushTable("bindings"))
    {
        dbTracef("MOD UI - Error loading key bindings file %s", source);
        return false;
    }
    KeyTable keys;
    KeyTable grid;
    // "grid_keys" is a table inside "bindings", so it is looked up while "bindings" is still on
    // top of the state. Each successful PushTable has its own PopTable.
    const bool readGrid = ReadBindings(state, keys);
    if (readGrid && state.GetType("grid_keys") == LUA_TTABLE && state.PushTable("grid_keys"))
    {
        ReadBindings(state, grid);
        state.PopTable();
    }
    state.PopTable();
    // Either table alone is enough. Local tables are filled first so that a failed load does not
    // cost the bindings already in force.
    if (keys.empty() && grid.empty())
    {
        dbTracef("MOD UI - Error loading key bindings file %s", source);
        return false;
    }
    m_keys = std::move(keys);
    m_gridTable = std::move(grid);
    return true;
}

bool ModInputBinder::LoadKeyFile(const std::string& path)
{
    Velloc state;
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data))
    {
        dbTracef("MOD UI - Error loading key bindings file %s", path.c_str());
        return false;
    }
    return LoadFromState(state, path.c_str());
}

bool ModInputBinder::LoadKeyText(std::string_view text, const char* chunkName)
{
    Velloc state;
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        dbTracef("MOD UI - Error loading key bindings file %s", chunkName);
        return false;
    }
    return LoadFromState(state, chunkName);
}

int64_t ModInputBinder::GetFileTime(const std::string& path)
{
    if (fs::FilePath::GetFileType(path) != fs::FileTypeFile)
    {
        return 0;
    }
    // The alias path is turned into a disk path because std::filesystem knows nothing of prefixes
    // such as "settings:".
    std::string disk = path;
    if (!fs::FilePath::ConvertFromAlias(disk, fs::ByteStream::ModeRead))
    {
        return 0;
    }
    std::error_code error;
    const auto when = std::filesystem::last_write_time(disk, error);
    if (error)
    {
        return 0;
    }
    const auto system = std::chrono::file_clock::to_sys(when);
    const int64_t count =
        std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
    // A file stamped at 1970 or before still exists: it must not read as missing.
    return count > 0 ? count : 1;
}

bool ModInputBinder::CopyKeyFile(const std::string& from, const std::string& to)
{
    fs::ByteStreamProxy source = fs::FilePath::OpenStream(from, fs::ByteStream::ModeRead);
    if (!source)
    {
        dbTracef("Can't open key binding file (%s) for read.", from.c_str());
        return false;
    }
    const std::string temporary = to + ".tmp";
    // The inner block ends the target stream's life before the rename below, so the temporary file
    // is no longer held open when it takes its final name.
    bool copied = true;
    {
        fs::ByteStreamProxy target = fs::FilePath::OpenStream(temporary, fs::ByteStream::ModeWrite);
        if (!target)
        {
            dbTracef("Can't open key binding file (%s) for write.", to.c_str());
            return false;
        }
        std::array<char, 4096> block{};
        try
        {
            for (;;)
            {
                const size_t read = source.Read(block.data(), block.size());
                if (read == 0)
                {
                    break;
                }
                if (target.Write(block.data(), read) != read)
                {
                    copied = false;
                    break;
                }
            }
        }
        catch (const fs::ByteStream::Exception&)
        {
            // A stream that throws counts like a short write: the temporary is removed below and
            // the old target stays untouched.
            copied = false;
        }
    }
    std::string diskTemporary = temporary;
    std::string diskTarget = to;
    if (!copied || !fs::FilePath::ConvertFromAlias(diskTemporary, fs::ByteStream::ModeRead) ||
        !fs::FilePath::ConvertFromAlias(diskTarget, fs::ByteStream::ModeWrite))
    {
        dbTracef("Can't open key binding file (%s) for write.", to.c_str());
        fs::FilePath::RemoveFile(temporary);
        return false;
    }
    std::error_code error;
    // The rename replaces an existing target, so a reader finds either the old file or the
    // complete new one.
    std::filesystem::rename(diskTemporary, diskTarget, error);
    if (error)
    {
        dbTracef("Can't open key binding file (%s) for write.", to.c_str());
        fs::FilePath::RemoveFile(temporary);
        return false;
    }
    return true;
}

std::string ModInputBinder::MakeBackupName(const std::string& file,
                                           const Plat::Time::DateTime& when)
{
    std::array<char, 64> stamp{};
    std::snprintf(stamp.data(), stamp.size(), ".backup-%04d_%02d_%02d_%02dh-%02dm_%02ds", when.year,
                  when.month, when.day, when.hour, when.minute, when.second);
    // For 7 May 2024, 09:03:02, "_keydefaults.lua" becomes
    // "_keydefaults.lua.backup-2024_05_07_09h-03m_02s", then ".lua" is added. A second backup in
    // the same second gets "-01" before that ending.
    const std::string stem = file + stamp.data();
    for (int32_t attempt = 0; attempt < kMaxBackupTries; ++attempt)
    {
        std::string name = stem;
        if (attempt > 0)
        {
            std::array<char, 8> number{};
            std::snprintf(number.data(), number.size(), "-%02d", attempt);
            name += number.data();
        }
        name += ".lua";
        if (fs::FilePath::GetFileType(name) == fs::FileTypeNone)
        {
            return name;
        }
    }
    dbTracef("Key defaults have changed.  No free backup name for (%s) after %d tries.",
             file.c_str(), kMaxBackupTries);
    return {};
}

bool ModInputBinder::LoadKeyBindings()
{
    const int64_t userTime = GetFileTime(kUserFile);
    const int64_t defaultsTime = GetFileTime(kDefaultsFile);
    const int64_t referenceTime = GetFileTime(kReferenceFile);

    // Equal times count as outdated: user 100 and defaults 100 set the user's file aside, user 101
    // keeps it. A defaults time of 0 cannot pass, since userTime is not 0 here, so the user's file
    // then stays.
    if (userTime != 0 && defaultsTime >= userTime)
    {
        // The user's file is only removed once its backup is safely written.
        const std::string backup = MakeBackupName(kReferenceFile, Plat::Time::TimeNow());
        const bool saved = !backup.empty() && CopyKeyFile(kUserFile, backup);
        dbTracef(
            "Key defaults have changed.  Saving user key defaults to (%s)... : %s  Removing "
            "user key defaults.  Please update based upon the new _keydefaults.lua, then "
            "replace manually.",
            backup.c_str(), saved ? "success." : "FAILED!");
        if (saved)
        {
            fs::FilePath::RemoveFile(kUserFile);
        }
    }

    // With no time for either file there is nothing to compare, so the copy is made anyway. Its
    // result is not needed: the bindings are read from the user's or the shipped file, not from
    // this copy.
    if (defaultsTime == 0 || referenceTime == 0 || defaultsTime >= referenceTime)
    {
        CopyKeyFile(kDefaultsFile, kReferenceFile);
    }

    // The type is asked again because the step above may have removed the file; userTime is stale
    // by now. A user file whose backup failed is still there and still wins.
    if (fs::FilePath::GetFileType(kUserFile) == fs::FileTypeFile && LoadKeyFile(kUserFile))
    {
        return true;
    }
    return LoadKeyFile(kDefaultsFile);
}
