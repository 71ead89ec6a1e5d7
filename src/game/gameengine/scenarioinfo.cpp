/*
 * Keeps the fields of a scenario record bounded and in step with each other: paths are split and
 * rebuilt from their parts, texts are stored beside their localised form, and several strings are
 * cut to a limit. ReadHeaderInfo fills part of the record from a Lua table, using small helpers
 * that each read one key and report whether they got a value, so a partial header replaces only
 * what it names. SetPath has to come before ReadHeaderInfo, because the name of the header file is
 * built from m_path.
 */
#include "game/gameengine/scenarioinfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <lua.hpp>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/fatal.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
constexpr size_t kMaxPathOverrideLength = 259;
// The maps whose terrain carries water heights that must not be used; the sample content has
// none.
constexpr std::array<std::string_view, 0> kIgnoredWaterDataMaps{};

std::u16string Localised(std::u16string_view text)
{
    return Localizer::ConvertLocIDToString(text).GetText();
}

// At most `length` units, never ending inside a surrogate pair.
std::u16string CutWide(std::u16string_view text, size_t length)
{
    if (text.size() <= length)
    {
        return std::u16string(text);
    }
    // A high surrogate in the last kept place would lose its partner, so the cut moves back by
    // one: 300 units with 0xD83D at index 255, cut to 256, give 255 units.
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
    {
        --length;
    }
    return std::u16string(text.substr(0, length));
}

// A whole number from 0 to `limit`; anything else leaves `out` alone.
bool ReadUnsigned(const Velloc& state, const char* key, uint32_t& out,
                  uint32_t limit = std::numeric_limits<uint32_t>::max())
{
    double value = 0.0;
    // The range is tested before the cast because converting a double outside uint32_t is
    // undefined. A fraction inside the range is dropped, so 3.7 gives 3.
    if (!state.GetNumber(key, value) || !std::isfinite(value) || value < 0.0 ||
        value > static_cast<double>(limit))
    {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool ReadText(const Velloc& state, const char* key, std::string& out, size_t length)
{
    // The type is tested first because Lua converts numbers to strings on request; a bare number
    // is refused here.
    if (state.GetType(key) != LUA_TSTRING || !state.GetString(key, out))
    {
        return false;
    }
    out.resize(std::min(out.size(), length));
    return true;
}

bool ReadWideText(const Velloc& state, const char* key, std::u16string& out)
{
    if (state.GetType(key) != LUA_TSTRING || !state.GetString(key, out))
    {
        return false;
    }
    out = CutWide(out, ScenarioInfo::kMaxWideTextLength);
    return true;
}

// "mapsize": its entries 1 and 2 in that order, stopping at the first missing one.
void ReadMapSize(Velloc& state, ScenarioInfo& scenario)
{
    if (!state.PushTable("mapsize"))
    {
        return;
    }
    lua_State* lua = state.GetState();
    const int table = state.GetCurrentTableIndex();
    // Both start at zero, so a table with a single entry such as {512} gives the size 512 x 0.
    uint32_t size[2] = {0, 0};
    int read = 0;
    for (int i = 0; i < 2; ++i)
    {
        lua_rawgeti(lua, table, i + 1);
        const bool number = lua_type(lua, -1) == LUA_TNUMBER;
        const double value = number ? lua_tonumber(lua, -1) : 0.0;
        // Popped before the value is judged, so that the break below leaves the Lua stack level
        // for PopTable.
        lua_pop(lua, 1);
        if (!number || !std::isfinite(value) || value < 0.0 ||
            value > static_cast<double>(std::numeric_limits<uint32_t>::max()))
        {
            break;
        }
        size[i] = static_cast<uint32_t>(value);
        ++read;
    }
    state.PopTable();
    // With no usable first entry the size already in the record stays.
    if (read > 0)
    {
        scenario.SetMapSize(size[0], size[1]);
    }
}
}  // namespace

const ScenarioInfo& ScenarioInfo::Empty()
{
    // Built at the first call, and only once even when several threads arrive together.
    static const ScenarioInfo s_empty;
    return s_empty;
}

void ScenarioInfo::Assign(const ScenarioInfo& other)
{
    if (this != &other)
    {
        *this = other;
    }
}

bool ScenarioInfo::IsSameScenario(const ScenarioInfo& other) const
{
    return m_fileType == other.m_fileType && base::EqualsNoCase(m_path, other.m_path);
}

void ScenarioInfo::SetMapSize(uint32_t width, uint32_t height)
{
    m_mapWidth = width;
    m_mapHeight = height;
}

void ScenarioInfo::SetModName(std::string_view name)
{
    m_modName = name.substr(0, kMaxModNameLength);
}

void ScenarioInfo::SetPath(std::string_view path)
{
    // The cut comes before the split, so an overlong path loses its end: first the extension, then
    // part of the file name.
    path = path.substr(0, kMaxPathLength);
    std::string alias;
    std::string folder;
    std::string name;
    if (!fs::FilePath::SplitPath(path, &alias, &folder, &name, nullptr))
    {
        // All three are cleared together, so no folder or name of an earlier path outlives a
        // failed split.
        m_path.clear();
        m_folder.clear();
        m_fileName.clear();
        return;
    }
    m_folder = alias + folder;
    m_fileName = name;
    // Rebuilt from the parts rather than copied from the argument, which leaves it without an
    // extension; GetFilePath and GetInfoFilePath each append their own.
    m_path = m_folder + m_fileName;
}

void ScenarioInfo::SetPathOverride(std::u16string_view path)
{
    m_pathOverride = CutWide(path, kMaxPathOverrideLength);
}

std::u16string ScenarioInfo::GetFilePath() const
{
    if (!m_pathOverride.empty())
    {
        return m_pathOverride;
    }
    switch (m_fileType)
    {
        case kFileTypeScenario:
            return base::Utf8ToUtf16(m_path + ".scenario");
        case kFileTypeWorldBuilder:
            return base::Utf8ToUtf16(m_path + ".wb-scenario");
        default:
            // Nothing is returned after this, so the call must not come back. A saved-game type
            // ends here too unless an override is set.
            dbFatalf("GAME -- Error unknown scenario file type.");
    }
}

std::u16string ScenarioInfo::GetInfoFilePath() const
{
    // Uses m_path even when an override is set; the override changes only what GetFilePath gives.
    return base::Utf8ToUtf16(m_path + ".info");
}

void ScenarioInfo::SetScriptPath(std::string_view path)
{
    m_scriptPath = path.substr(0, kMaxScriptPathLength);
}

ScenarioInfo::FolderKind ScenarioInfo::GetFolderKind() const
{
    std::string path = m_path;
    fs::FilePath::Normalize(path);
    struct Kind
    {
        const char* text;
        FolderKind kind;
    };
    static constexpr Kind kKinds[] = {
        {"maps\\campaign", kFolderCampaign},
        {"maps\\pvp", kFolderPvP},
        {"maps\\test", kFolderTest},
        {"simulation\\vesk\\performancetest\\maps", kFolderPerformanceTest},
        {"maps\\bastion", kFolderBastion},
        {"maps\\freeforall", kFolderFreeForAll},
    };
    // The first entry found anywhere in the path wins: "data:maps\pvp\ashen_ridge" gives
    // kFolderPvP. The texts are lower case with backslashes, so the path has to be in the form
    // Normalize gives before it is searched.
    for (const Kind& kind : kKinds)
    {
        if (path.find(kind.text) != std::string::npos)
        {
            return kind.kind;
        }
    }
    return kFolderOther;
}

void ScenarioInfo::SetName(std::u16string_view name)
{
    m_nameLocID = name;
    // Looked up once, here; m_name keeps this text until the name is set again.
    m_name = Localised(name);
}

void ScenarioInfo::SetShortName(std::u16string_view name)
{
    m_shortNameLocID = name;
    m_shortName = Localised(name);
}

void ScenarioInfo::SetDescription(std::u16string_view text)
{
    m_descriptionLocID = text;
    m_description = Localised(text);
}

void ScenarioInfo::SetDate(std::u16string_view date)
{
    m_date = date;
}

void ScenarioInfo::SetDateNow()
{
    SetDateOf(Localizer::GetCurrentDateTime());
}

void ScenarioInfo::SetDateOf(const loc::DateTime& when)
{
    constexpr size_t kDateCapacity = 261;  // 260 characters and the terminator
    // The buffers start as zeros, so each one reads as an empty string if nothing is written to
    // it.
    std::array<char16_t, kDateCapacity> date{};
    std::array<char16_t, kDateCapacity> time{};
    std::array<char16_t, kDateCapacity> text{};
    Localizer::GetLocalizedDate(when, date.data(), date.size());
    Localizer::GetLocalizedTime(when, time.data(), time.size());
    // A result cut at the capacity is kept as it was cut.
    Localizer::FormatText(text.data(), text.size(), kDateFormatId, std::u16string_view(date.data()),
                          std::u16string_view(time.data()));
    m_date = text.data();
}

void ScenarioInfo::SetMusic(std::string_view music)
{
    m_music = music.substr(0, kMaxMusicLength);
}

bool ScenarioInfo::ReadHeaderInfo()
{
    const std::string infoPath = base::Utf16ToUtf8(GetInfoFilePath());
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(infoPath, fs::ByteStream::ModeRead);
    if (!stream)
    {
        return false;
    }
    Velloc state("scenario header");
    state.SetOnAlert([](const char*) {}, false);
    // PushTable is tried only after a successful load. Both failure exits lie before the first
    // assignment to a field, so a false result means an unchanged record.
    if (!VellocSave::LoadLua(state, stream, infoPath.c_str()) || !state.PushTable("HeaderInfo"))
    {
        return false;
    }
    uint32_t number = 0;
    // The limit is the largest int32_t, so the cast below cannot turn negative.
    if (ReadUnsigned(state, "maxplayers", number, std::numeric_limits<int32_t>::max()))
    {
        m_maxPlayers = static_cast<int32_t>(number);
    }
    ReadMapSize(state, *this);
    std::string text;
    if (ReadText(state, "modname", text, kMaxModNameLength))
    {
        m_modName = text;
    }
    std::u16string wide;
    if (ReadWideText(state, "scenarioname", wide))
    {
        // Goes through the setter so that the localised form is refreshed along with the text that
        // was read.
        SetName(wide);
    }
    if (ReadWideText(state, "scenarioabbrname", wide))
    {
        SetShortName(wide);
    }
    if (ReadWideText(state, "scenariodescription", wide))
    {
        SetDescription(wide);
    }
    if (ReadText(state, "music", text, kMaxMusicLength))
    {
        m_music = text;
    }
    if (ReadWideText(state, "date", wide))
    {
        m_date = wide;
    }
    // The result can be ignored, because a failed read leaves m_dataCRC as it was.
    ReadUnsigned(state, "crc", m_dataCRC);
    if (ReadUnsigned(state, "liveid", number))
    {
        // Only the low 16 bits are kept: 65537 becomes 1.
        m_liveID = static_cast<uint16_t>(number & 0xFFFFu);
    }
    state.PopTable();
    return true;
}

bool ScenarioInfo::HasWaterData() const
{
    // Over an empty list none_of is true, so every map then counts as having water data.
    return std::none_of(kIgnoredWaterDataMaps.begin(), kIgnoredWaterDataMaps.end(),
                        [this](std::string_view name)
                        { return base::EqualsNoCase(name, m_fileName); });
}
