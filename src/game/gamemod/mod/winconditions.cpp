/*
 * Finds the win condition scripts of a folder, describes each one and looks them up again by name
 * or checksum. Scan works through the files in sorted order, takes name, CRC and path from the
 * file itself and lets ReadLocalization replace the default texts and colours from the script's
 * companion file. AddToSetup passes the finished list to the set-up in the same order. The win
 * condition scripts are only read for their checksum here; just the companion text files are run,
 * under limits.
 */
#include "game/gamemod/mod/winconditions.h"

#include <algorithm>
#include <charconv>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/crcstream.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"

namespace WinConditions
{
namespace
{
constexpr std::string_view kExtension = ".vesk";
constexpr size_t kMaxText = 4096;
constexpr size_t kTextsMemoryLimit = 1u << 20;
constexpr uint64_t kTextsInstructionLimit = 100'000;

// A file that cannot be opened gives the CRC of a fresh state, not an error.
uint32_t FileCRC(const std::string& path)
{
    CRC state;
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (stream.IsOpen())
    {
        fs::CRCAddStream(state, stream);
    }
    return state.crc;
}

// One text of the "Localization" table, a string id turned into its localised text.
void ReadText(const Velloc& state, const char* key, const char* what, const std::string& name,
              std::u16string& out)
{
    std::u16string read;
    // A missing text leaves out untouched, so the caller's default survives.
    if (!state.GetString(key, read))
    {
        dbTracef("MOD -- No %s for %s win condition", what, name.c_str());
        return;
    }
    // The text is cut to kMaxText characters before the lookup, which bounds what a script can
    // hand over.
    out = Localizer::ConvertLocIDToString(std::u16string_view(read).substr(0, kMaxText)).GetText();
}

// Reads hexadecimal digits with or without "0x": "0xFF00" and "FF00" both give 65280. A missing
// entry keeps the default, but text that does not start with a hex digit, or a value beyond 32
// bits, gives 0.
void ReadColour(const Velloc& state, const char* key, const char* what, const std::string& name,
                uint32_t& out)
{
    std::string read;
    if (!state.GetString(key, read))
    {
        dbTracef("MOD -- No %s colour for %s win condition", what, name.c_str());
        return;
    }
    std::string_view digits = read;
    // from_chars does not accept the prefix itself: it would read the "0" and stop at the "x".
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    {
        digits.remove_prefix(2);
    }
    uint32_t value = 0;
    const auto [rest, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    out = error == std::errc() ? value : 0u;
    (void)rest;
}

// The texts and colours of the script's "_local.lua"; the defaults stay when there is none.
void ReadLocalization(const std::string& scriptPath, ModWinCondition& script)
{
    // Cuts the extension by length, so the path must end in it, in either case: "rush.vesk" leads
    // to "rush_local.lua". Scan checks this before calling.
    const std::string texts =
        scriptPath.substr(0, scriptPath.size() - kExtension.size()) + "_local.lua";
    if (fs::FilePath::GetFileType(texts) != fs::FileTypeFile)
    {
        dbTracef("MOD -- No win condition localization code for %s", script.name.c_str());
        return;
    }
    Velloc state("WinConditionTexts");
    // Both limits must be in place before RunFile, so that an endless or greedy text script ends
    // as a failed run and the defaults stay.
    state.SetMemoryLimit(kTextsMemoryLimit);
    state.SetInstructionLimit(kTextsInstructionLimit);
    if (!state.RunFile(texts.c_str(), false))
    {
        dbTracef("MOD -- Win condition texts '%s' failed: %s", texts.c_str(),
                 state.GetLastError().c_str());
        return;
    }
    if (state.PushTable("Localization"))
    {
        ReadText(state, "title", "title", script.name, script.title);
        ReadText(state, "description", "description", script.name, script.description);
        ReadText(state, "win_message", "win_message", script.name, script.winMessage);
        ReadText(state, "lose_message", "lose_message", script.name, script.loseMessage);
        // Popped only after a successful push, so that "Config" is looked up from the outer level
        // again.
        state.PopTable();
    }
    else
    {
        for (const char* what : {"title", "description", "win_message", "lose_message"})
        {
            dbTracef("MOD -- No %s for %s win condition", what, script.name.c_str());
        }
    }
    if (state.PushTable("Config"))
    {
        ReadColour(state, "primaryColour", "primary", script.name, script.primaryColour);
        ReadColour(state, "secondaryColour", "secondary", script.name, script.secondaryColour);
        state.PopTable();
    }
    else
    {
        for (const char* what : {"primary", "secondary"})
        {
            dbTracef("MOD -- No %s colour for %s win condition", what, script.name.c_str());
        }
    }
}
}  // namespace

std::vector<ModWinCondition> Scan(const char* folder)
{
    std::vector<ModWinCondition> scripts;
    const fs::FilePath::FileSet files =
        fs::FilePath::FindFiles(std::string(folder) + "*" + std::string(kExtension), false);
    std::vector<std::string> paths = files.GetFullPaths();
    // Sorting makes the order of the list, and the file that wins a repeated name, independent of
    // the order in which the files were found.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths)
    {
        const size_t slash = path.find_last_of("/\\:");
        const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
        // A file named just ".vesk" is passed over too, since its name would be empty.
        if (file.size() <= kExtension.size() ||
            !base::EqualsNoCase(file.substr(file.size() - kExtension.size()), kExtension))
        {
            continue;
        }
        ModWinCondition script;
        script.name = file.substr(0, file.size() - kExtension.size());
        // Names compare without case: of "Rush.vesk" and "rush.vesk" the first sorts earlier and
        // is kept.
        if (Find(scripts, script.name) != nullptr)
        {
            continue;
        }
        script.crc = FileCRC(path);
        script.path = path;
        std::replace(script.path.begin(), script.path.end(), '\\', '/');
        // The file name serves as the title until ReadLocalization finds a better one, so this has
        // to come first.
        script.title = base::Utf8ToUtf16(script.name);
        ReadLocalization(path, script);
        scripts.push_back(std::move(script));
    }
    return scripts;
}

void AddToSetup(ModSetup& setup, const std::vector<ModWinCondition>& scripts)
{
    for (const ModWinCondition& script : scripts)
    {
        setup.AddWinCondition(script);
    }
}

// Names are tried before checksums, so a script named "123" wins over one whose CRC is 123. The
// result points into the given vector and is valid only while that vector is unchanged.
const ModWinCondition* Find(const std::vector<ModWinCondition>& scripts, std::string_view nameOrCRC)
{
    for (const ModWinCondition& script : scripts)
    {
        if (base::EqualsNoCase(script.name, nameOrCRC))
        {
            return &script;
        }
    }
    uint32_t crc = 0;
    const char* end = nameOrCRC.data() + nameOrCRC.size();
    const auto [rest, error] = std::from_chars(nameOrCRC.data(), end, crc);
    // The whole text must be a decimal number that fits 32 bits; "123abc" parses only in part and
    // finds nothing.
    if (error != std::errc() || rest != end || nameOrCRC.empty())
    {
        return nullptr;
    }
    for (const ModWinCondition& script : scripts)
    {
        if (script.crc == crc)
        {
            return &script;
        }
    }
    return nullptr;
}
}  // namespace WinConditions
