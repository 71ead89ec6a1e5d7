/*
 * Holds the setup of a match and turns it into a map from setup slots to world players. Races and
 * win conditions are registered first, Reset fills the options from a fixed table, SetSlotCount
 * creates the slots, and the slot setters then change them. AssignPlayers builds the player map in
 * m_record, and the per-player getters read slots back through that map. GetSyncToken feeds much
 * of the same record into a CRC block. The file also starts and stops the mod's game interface and
 * keeps the mission editor flag.
 */
#include "game/gamemod/mod/modsetup.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <numeric>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/crcstream.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/random.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modmanagers.h"
#include "game/gamemod/mod/modme.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"

namespace
{
// Set only through SetInstance and never deleted here, so whoever installs the object keeps its
// lifetime in hand and clears the pointer.
ModSetup* g_modSetup = nullptr;

// One row of the option table.
struct OptionRow
{
    uint32_t id;
    uint32_t title;
    uint32_t description;
    // An index into values, not the string number itself.
    uint32_t defaultValue;
    // Valid values run from 0 to valueCount - 1. Entries of the values array past that are
    // zero-filled when a row lists fewer than six, so callers check this count before indexing.
    uint32_t valueCount;
    bool numbers;  // values shown as numbers, not as strings
    std::array<uint32_t, 6> values;
};

// Packs four characters with the first in the highest byte: "AIDF" becomes 0x41494446. The array
// of 5 counts the closing null, so a literal of another length does not compile. The cast to
// uint8_t comes first so that a negative char cannot spread its sign into the higher bytes.
constexpr uint32_t FourCC(const char (&text)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// Row order is part of the contract: m_record.options is indexed by row, AssignPlayers reads it
// with an Option_ constant, and GetSyncToken pairs its keys with it by position. A new row needs
// its constant and its key at the same place.
constexpr std::array<OptionRow, Option_Count> kOptions{{
    {FourCC("AIDF"), 40502, 53252, 0, 4, false, {40530, 40531, 40532, 40533}},
    {FourCC("RSST"), 40505, 53255, 0, 2, false, {40560, 40561}},
    {FourCC("LKTM"), 40506, 53256, 0, 2, false, {40570, 40571}},
    {FourCC("CHEA"), 40507, 53257, 1, 2, false, {40590, 40591}},
    {FourCC("SLOC"), 40508, 53258, 1, 2, false, {40610, 40611}},
    {FourCC("GSPD"), 40509, 53259, 2, 5, false, {40620, 40621, 40622, 40623, 40623}},
    {FourCC("VPTK"), 9114759, 53261, 1, 6, false, {40640, 40641, 40642, 9134069, 9134070, 9134071}},
}};

// The row of an option id; null (traced) when the table has none.
const OptionRow* FindOption(uint32_t id)
{
    for (const OptionRow& row : kOptions)
    {
        if (row.id == id)
        {
            return &row;
        }
    }
    // The id is unpacked in the reverse of FourCC, so the trace shows the four letters.
    dbTracef("Warning: option ID not found (%c%c%c%c)", static_cast<char>(id >> 24),
             static_cast<char>(id >> 16), static_cast<char>(id >> 8), static_cast<char>(id));
    return nullptr;
}

// Fisher-Yates from the front, as every machine draws it for the same seed.
template <class T>
void ShuffleWith(Random& random, std::vector<T>& items)
{
    // Starts at 1 because a list of one has nothing to swap; an empty list or a single item draws
    // no random number. A list of n items makes n - 1 draws, which matters to later shuffles that
    // share the generator.
    for (size_t k = 1; k < items.size(); ++k)
    {
        const size_t j = random.GetMax(static_cast<uint32_t>(k + 1));
        std::swap(items[k], items[j]);
    }
}

// Runs one CRC on from the blueprint database's sync section through the matching files. The
// result therefore depends on the order of the patterns and of the files found, and a file that
// does not open adds nothing.
uint32_t ContentCRC(std::initializer_list<const char*> patterns)
{
    CRCBlock block;
    ModManagers::AddBlueprintDatabaseSyncSection(block);
    CRC state = block.GetCRC();
    for (const char* pattern : patterns)
    {
        const fs::FilePath::FileSet files = fs::FilePath::FindFiles(pattern, false);
        for (const std::string& path : files.GetFullPaths())
        {
            fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
            if (stream.IsOpen())
            {
                fs::CRCAddStream(state, stream);
            }
        }
    }
    return state.crc;
}

// The player owns a primary starting marker, or already holds a start position.
bool IsStartPositionPlayer(const ModWorld& world, const Player& player)
{
    // The player's own flag is asked first, which spares the walk over the world's entities when
    // it is already set.
    if (const ModPlayer* modPlayer = dynamic_cast<const ModPlayer*>(&player))
    {
        if (modPlayer->HasStartingPosition())
        {
            return true;
        }
    }
    // Ownership alone is not enough: the entity must carry a starting marker that is flagged as
    // primary, so a player with only secondary markers gives false.
    for (const Entity* entity : world.GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() != player.GetID())
        {
            continue;
        }
        const StartingMarkerExtInfo* marker = ModPlayer::GetStartingMarker(*entity);
        if (marker != nullptr && marker->isPrimaryStartPoint)
        {
            return true;
        }
    }
    return false;
}
}  // namespace

namespace
{
bool g_missionEditorMode = false;
}  // namespace

// Creates the game interface before attaching the mission editor's object. A failed attach is only
// traced: the mod still starts, and the mode flag stays set.
void ModSetup::StartMod(CorvaneInterface* engine, bool missionEditorMode)
{
    CreateModGameInterface(engine);
    g_missionEditorMode = missionEditorMode;
    if (missionEditorMode && !AttachModME())
    {
        dbTracef("MOD -- The mission editor's object could not be attached");
    }
}

// Undoes StartMod in reverse order: the editor's object is detached while the game interface still
// exists. The flag decides whether to detach, so it is cleared only afterwards.
void ModSetup::StopMod()
{
    if (g_missionEditorMode)
    {
        DetachModME();
    }
    g_missionEditorMode = false;
    DestroyModGameInterface();
}

bool ModSetup::IsMissionEditorMode()
{
    return g_missionEditorMode;
}

ModSetup* ModSetup::Instance()
{
    return g_modSetup;
}

void ModSetup::SetInstance(ModSetup* setup)
{
    g_modSetup = setup;
}

void ModSetup::AddRace(const RaceBlueprint& race)
{
    m_races.push_back(race);
}

void ModSetup::AddWinCondition(const ModWinCondition& winCondition)
{
    m_winConditions.push_back(winCondition);
}

uint8_t ModSetup::GetRaceIDAt(size_t index) const
{
    return index < m_races.size() ? m_races[index].raceId : kUnknownRace;
}

// Returns the place in m_races, which is the order of the AddRace calls, or -1 when the id is not
// registered. If two races share an id, the first one added is found.
int32_t ModSetup::GetRaceIndex(uint8_t raceId) const
{
    for (size_t i = 0; i < m_races.size(); ++i)
    {
        if (m_races[i].raceId == raceId)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Two passes make a main name win over an alternative one. If the first race has the alternative
// name "x" and the second is named "x", the second is returned. Case is ignored in both passes.
uint8_t ModSetup::GetRaceIDByName(std::string_view name) const
{
    for (const RaceBlueprint& race : m_races)
    {
        if (base::EqualsNoCase(race.name, name))
        {
            return race.raceId;
        }
    }
    for (const RaceBlueprint& race : m_races)
    {
        // The empty test keeps an empty search name from matching a race that has no alternative
        // name.
        if (!race.alternativeName.empty() && base::EqualsNoCase(race.alternativeName, name))
        {
            return race.raceId;
        }
    }
    return kUnknownRace;
}

std::string ModSetup::GetRaceName(uint8_t raceId) const
{
    const RaceBlueprint* race = GetRaceBlueprint(raceId);
    return race != nullptr ? race->name : std::string("Unknown_Race");
}

// The pointer leads into m_races itself, not to a copy, and is null for an id that was not added.
const RaceBlueprint* ModSetup::GetRaceBlueprint(uint8_t raceId) const
{
    const int32_t index = GetRaceIndex(raceId);
    return index < 0 ? nullptr : &m_races[static_cast<size_t>(index)];
}

// The one range check behind the text, CRC and colour getters. A miss from the Find methods, which
// is -1, can be passed on to those getters and gives null here.
const ModWinCondition* ModSetup::WinConditionAt(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_winConditions.size()
               ? &m_winConditions[static_cast<size_t>(index)]
               : nullptr;
}

int32_t ModSetup::FindWinConditionByCRC(uint32_t crc) const
{
    for (size_t i = 0; i < m_winConditions.size(); ++i)
    {
        if (m_winConditions[i].crc == crc)
        {
            return static_cast<int32_t>(i);
        }
    }
    // A miss is traced as a signed number, so a CRC with its top bit set shows as negative in the
    // log.
    dbTracef("MOD -- Could not find win condition %d", static_cast<int32_t>(crc));
    return -1;
}

int32_t ModSetup::FindWinConditionIndex(std::string_view name) const
{
    for (size_t i = 0; i < m_winConditions.size(); ++i)
    {
        if (base::EqualsNoCase(m_winConditions[i].name, name))
        {
            return static_cast<int32_t>(i);
        }
    }
    // The name is printed with an explicit length because a string_view need not end in a null
    // character.
    dbTracef("MOD -- Could not find win condition '%.*s'", static_cast<int>(name.size()),
             name.data());
    return -1;
}

namespace
{
// A field of the record, or the field type's empty value without a record.
template <typename T>
T FieldOr(const ModWinCondition* found, T ModWinCondition::*field)
{
    // T{} is an empty string for the text fields and 0 for the CRC, so those results alone do not
    // tell a bad index from an empty field.
    return found != nullptr ? found->*field : T{};
}
}  // namespace

std::string ModSetup::GetWinConditionName(int32_t index) const
{
    return FieldOr(WinConditionAt(index), &ModWinCondition::name);
}

std::string ModSetup::GetWinConditionPath(int32_t index) const
{
    return FieldOr(WinConditionAt(index), &ModWinCondition::path);
}

uint32_t ModSetup::GetWinConditionCRC(int32_t index) const
{
    return FieldOr(WinConditionAt(index), &ModWinCondition::crc);
}

// The output is always overwritten: a bad index clears it. The message and description getters
// below work the same way, unlike the colour getters.
void ModSetup::GetWinConditionTitle(std::u16string& out, int32_t index) const
{
    out = FieldOr(WinConditionAt(index), &ModWinCondition::title);
}

void ModSetup::GetWinConditionWinMessage(std::u16string& out, int32_t index) const
{
    out = FieldOr(WinConditionAt(index), &ModWinCondition::winMessage);
}

void ModSetup::GetWinConditionLoseMessage(std::u16string& out, int32_t index) const
{
    out = FieldOr(WinConditionAt(index), &ModWinCondition::loseMessage);
}

void ModSetup::GetWinConditionDescription(std::u16string& out, int32_t index) const
{
    out = FieldOr(WinConditionAt(index), &ModWinCondition::description);
}

// Leaves out untouched on a bad index, so the caller must set a fallback colour before the call.
// The secondary colour follows the same rule.
void ModSetup::GetWinConditionPrimaryColour(uint32_t& out, int32_t index) const
{
    if (const ModWinCondition* found = WinConditionAt(index))
    {
        out = found->primaryColour;
    }
}

void ModSetup::GetWinConditionSecondaryColour(uint32_t& out, int32_t index) const
{
    if (const ModWinCondition* found = WinConditionAt(index))
    {
        out = found->secondaryColour;
    }
}

// Derives the kind from parts of the name, ignoring case: "ffa" with "solo" gives 2, "ffa" alone
// 3, otherwise "vp" gives 0 and anything else 1. A bad index also gives 0. Renaming a win
// condition can therefore change its kind.
int32_t ModSetup::GetWinConditionKind(int32_t index) const
{
    constexpr size_t kMaxName = 255;
    if (index < 0 || static_cast<size_t>(index) >= m_winConditions.size())
    {
        return 0;
    }
    const std::string name = base::ToLowerAscii(
        std::string_view(m_winConditions[static_cast<size_t>(index)].name).substr(0, kMaxName));
    // Tested before "vp", so a name holding both, such as "vp_ffa", gives 3 and not 0.
    if (name.find("ffa") != std::string::npos)
    {
        return name.find("solo") != std::string::npos ? 2 : 3;
    }
    return name.find("vp") != std::string::npos ? 0 : 1;
}

// Drops the whole record, with its slots, player map, scenario names and win condition names, and
// forgets a saved player map. Registered races, win conditions and race resources stay, as they
// are kept outside the record.
bool ModSetup::Reset()
{
    m_record = ModSetupRecord();
    m_savedPlayerMap.reset();
    m_survivalModeActive = false;
    // The fresh record does not know the table's defaults, so they are copied in row by row; VPTK,
    // for example, starts at 1.
    for (size_t row = 0; row < kOptions.size(); ++row)
    {
        m_record.options[row] = static_cast<int32_t>(kOptions[row].defaultValue);
    }
    return true;
}

uint32_t ModSetup::GetOptionID(size_t row)
{
    return row < kOptions.size() ? kOptions[row].id : 0;
}

// An unknown id leaves out as it was, whereas GetOptionValueText empties its output first.
void ModSetup::GetOptionTitle(LocString& out, uint32_t id)
{
    if (const OptionRow* row = FindOption(id))
    {
        out = Localizer::GetString(row->title);
    }
}

uint32_t ModSetup::GetOptionValueCount(uint32_t id)
{
    const OptionRow* row = FindOption(id);
    return row != nullptr ? row->valueCount : 0;
}

// The 0 for an unknown id is also a real default, as for AIDF, so the result does not show whether
// the option exists.
uint32_t ModSetup::GetOptionDefault(uint32_t id)
{
    const OptionRow* row = FindOption(id);
    return row != nullptr ? row->defaultValue : 0;
}

// GSPD has five values, so 0 to 4 pass and 5 fails. The sign is tested before the cast to
// unsigned.
bool ModSetup::IsOptionValueValid(uint32_t id, int32_t value)
{
    const OptionRow* row = FindOption(id);
    return row != nullptr && value >= 0 && static_cast<uint32_t>(value) < row->valueCount;
}

void ModSetup::GetOptionValueText(LocString& out, uint32_t id, int32_t value)
{
    out = LocString();
    const OptionRow* row = FindOption(id);
    if (row == nullptr || value < 0 || static_cast<uint32_t>(value) >= row->valueCount)
    {
        return;
    }
    if (row->numbers)
    {
        char16_t buffer[32] = {};
        if (Localizer::ConvertNumber2Localized(value, buffer, 32))
        {
            out = LocString(std::u16string_view(buffer));
        }
        return;
    }
    out = Localizer::GetString(row->values[static_cast<size_t>(value)]);
}

// Bad values are dropped without clamping, so the option keeps its earlier value.
void ModSetup::SetOption(uint32_t id, int32_t value)
{
    const OptionRow* row = FindOption(id);
    if (row == nullptr || value < 0 || static_cast<uint32_t>(value) >= row->valueCount)
    {
        return;
    }
    // FindOption returns a pointer into kOptions, so the distance from its start is the row
    // number: GSPD is at row 5 and writes options[5]. A copy of the row would break this.
    m_record.options[static_cast<size_t>(row - kOptions.data())] = value;
}

void ModSetup::SetScenarioNames(std::string_view fileName, std::u16string_view displayName)
{
    m_record.scenarioFileName = fileName;
    m_record.scenarioDisplayName = displayName;
}

void ModSetup::SetRaceResourceInfo(uint8_t raceId, const RaceResourceInfo& info)
{
    m_raceResources[raceId] = info;
}

const RaceResourceInfo* ModSetup::GetRaceResourceInfo(uint8_t raceId) const
{
    const auto it = m_raceResources.find(raceId);
    return it != m_raceResources.end() ? &it->second : nullptr;
}

// Falls back to 0 when no race of this name is registered, so races must be added before
// SetSlotCount for the slots to get the named one.
uint8_t ModSetup::GetDefaultRaceID() const
{
    for (const RaceBlueprint& race : m_races)
    {
        if (base::EqualsNoCase(race.name, "ordovar"))
        {
            return race.raceId;
        }
    }
    return 0;
}

// Replaces the existing slots, so it must run before the slot setters, whose values would
// otherwise be lost.
void ModSetup::SetSlotCount(size_t count)
{
    m_record.slots.assign(count, ModSlot());
    const uint8_t race = GetDefaultRaceID();
    for (size_t j = 0; j < count; ++j)
    {
        ModSlot& slot = m_record.slots[j];
        slot.Human = true;
        slot.Referee = false;
        // Each slot starts on a team of its own. Four slots give teams 0 to 3, which a match
        // expecting two teams rejects until SetSlotTeam groups them.
        slot.Team = static_cast<uint32_t>(j);
        slot.Race = race;
        slot.AIDiff = 0;
    }
}

// Names the win conditions chosen for this match. They are part of the record and go with Reset,
// unlike the definitions in m_winConditions.
void ModSetup::AddWinConditionName(std::string_view name)
{
    m_record.winConditionNames.emplace_back(name);
}

// Null past the last slot, which is why the slot setters silently do nothing for a bad index. The
// pointer leads into the record and must not be kept across SetSlotCount or Reset.
ModSlot* ModSetup::GetSlot(size_t index)
{
    return index < m_record.slots.size() ? &m_record.slots[index] : nullptr;
}

void ModSetup::SetSlotHuman(size_t index)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->Human = true;
    }
}

void ModSetup::SetSlotComputer(size_t index)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->Human = false;
    }
}

void ModSetup::SetSlotReferee(size_t index, bool referee)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->Referee = referee;
    }
}

void ModSetup::SetSlotName(size_t index, std::u16string_view name)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->Name = name;
    }
}

// In start position matches the number is used as an index into the map's groups, so teams must
// count from 0 without exceeding the group count.
void ModSetup::SetSlotTeam(size_t index, uint32_t team)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->Team = team;
    }
}

// The name is resolved at once, so the races must already be registered. An unknown name stores
// kUnknownRace and does not keep the slot's old race.
void ModSetup::SetSlotRaceByName(size_t index, std::string_view raceName)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->Race = GetRaceIDByName(raceName);
    }
}

void ModSetup::SetSlotAIDiff(size_t index, int32_t difficulty)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->AIDiff = difficulty;
    }
}

// The number counts across teams, not within one: in a match that is not free-for-all, team 1
// starts at 4, so 5 asks for its second place. It is checked only when AssignStartPositions runs.
void ModSetup::SetSlotIndex(size_t index, uint32_t slotIndex)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->SlotIndex = slotIndex;
    }
}

void ModSetup::SetSlotHeroIndex(size_t index, int32_t hero)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->HeroIndex = hero;
    }
}

void ModSetup::SetSlotWasRandom(size_t index, bool wasRandom)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->WasRandom = wasRandom;
    }
}

void ModSetup::SetSlotOnlineLevel(size_t index, int32_t level)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->OnlineLevel = level;
    }
}

void ModSetup::SetSlotOnlineId(size_t index, uint32_t high, uint32_t low)
{
    if (ModSlot* slot = GetSlot(index))
    {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 2 give 0x100000002.
        slot->OnlineId = (static_cast<uint64_t>(high) << 32) | low;
    }
}

void ModSetup::SetSlotLoadout(size_t index, const ArmyColours& loadout)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->loadout = loadout;
    }
}

void ModSetup::SetSlotHeroLoadout(size_t index, const SlotHeroLoadout& loadout)
{
    if (ModSlot* slot = GetSlot(index))
    {
        slot->HeroLoadout = loadout;
    }
}

// Fills the player map in one of three ways: from a saved map if there is one, slot by slot for
// campaign and survival, or by start positions for other game types. The slots, game type, seed
// and options must be set before this.
bool ModSetup::AssignPlayers(ModWorld& world)
{
    if (m_savedPlayerMap.has_value())
    {
        return RestoreSavedPlayerMap(world);
    }
    m_record.playerMap.clear();
    const uint32_t type = static_cast<uint32_t>(m_record.gameType);
    if ((type & (kCampaignTypes | kSurvivalTypes)) != 0)
    {
        // Slot i plays the world's i-th player; slots beyond the world's players (and, in
        // survival, beyond its eight) get no entry.
        size_t count = std::min(m_record.slots.size(), world.GetPlayerCount());
        // The survival limit applies only when no campaign bit is set. With ten slots and ten
        // world players, survival maps eight and campaign ten.
        if ((type & kCampaignTypes) == 0)
        {
            count = std::min(count, kSurvivalSlots);
        }
        for (size_t i = 0; i < count; ++i)
        {
            m_record.playerMap.push_back(ModPlayerMapEntry{static_cast<uint32_t>(i),
                                                           world.GetPlayerAt(i)->GetID(), kNoTeam});
        }
        return true;
    }

    // Two teams unless a free-for-all bit is set: three for the team form and six for solo. The
    // team bits are tested first and win if both are set.
    uint32_t expected = 2;
    if ((type & kFreeForAllTeamTypes) != 0)
    {
        expected = 3;
    }
    else if ((type & kFreeForAllSoloTypes) != 0)
    {
        expected = 6;
    }
    std::vector<ModStartPosition> positions;
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        const Player& player = *world.GetPlayerAt(i);
        // While the survival mode runs every map player is a start position.
        if (!m_survivalModeActive && !IsStartPositionPlayer(world, player))
        {
            continue;
        }
        ModStartPosition position;
        position.playerId = player.GetID();
        const ModAlliance::TeamID mapTeam = world.GetAlliance().GetMapTeamOfPlayer(&player);
        // Having no map team and being neutral are treated alike: hasMapTeam is not set here, so
        // the position counts as ungrouped.
        if (mapTeam != ModAlliance::kNoTeam && mapTeam != ModAlliance::TEAM_NEUTRAL)
        {
            position.hasMapTeam = true;
            position.mapTeam = static_cast<uint32_t>(mapTeam);
        }
        positions.push_back(position);
    }
    // A start location value of 0 asks for the shuffle; the table's default is 1, so a record
    // fresh from Reset keeps the map's order.
    return AssignStartPositions(positions, expected, m_record.options[Option_startLocation] == 0);
}

// Pairs front-end teams with groups of map positions, then slots with positions inside each pair.
// Entries are added only after all checks that can fail, so a false result leaves the player map
// empty.
bool ModSetup::AssignStartPositions(const std::vector<ModStartPosition>& positions,
                                    uint32_t expectedTeams, bool shuffle)
{
    m_record.playerMap.clear();
    // One generator serves all shuffles, first the team order and then each pair in turn. Machines
    // agree only if they make the same draws in the same order, so an added or moved draw changes
    // the result for a given seed.
    Random random(m_record.randomSeed);

    // Front-end teams: slot indices grouped by team number, in slot order.
    std::map<uint32_t, std::vector<size_t>> frontEndTeams;
    for (size_t i = 0; i < m_record.slots.size(); ++i)
    {
        frontEndTeams[m_record.slots[i].Team].push_back(i);
    }
    // Fewer front-end teams than expected are accepted and leave map groups unused; only too many
    // are refused.
    if (expectedTeams < frontEndTeams.size())
    {
        dbTracef("MOD -- Too many teams requested by the front end (%u, expected %u)",
                 static_cast<unsigned>(frontEndTeams.size()), static_cast<unsigned>(expectedTeams));
        return false;
    }
    if (positions.empty())
    {
        dbTracef(
            "MOD -- No starting positions found on map, make sure there are valid ebps placed "
            "with a starting_marker_ext");
        return false;
    }

    // Map teams: position indices grouped by map team; with none, split in equal runs.
    std::map<uint32_t, std::vector<size_t>> mapTeams;
    for (size_t k = 0; k < positions.size(); ++k)
    {
        // Once any position has a map team, those without one join no group and are not handed
        // out.
        if (positions[k].hasMapTeam)
        {
            mapTeams[positions[k].mapTeam].push_back(k);
        }
    }
    // The size test also keeps run at 1 or more, so the division by run below is defined.
    if (mapTeams.empty() && positions.size() >= expectedTeams)
    {
        const size_t run = positions.size() / expectedTeams;
        for (size_t k = 0; k < positions.size(); ++k)
        {
            // Eight positions for two teams give runs of four: 0 to 3 go to team 0 and 4 to 7 to
            // team 1. Five positions give runs of two and so a third group, which the count check
            // below rejects.
            mapTeams[static_cast<uint32_t>(k / run)].push_back(k);
        }
    }
    if (mapTeams.size() != expectedTeams)
    {
        // Fewer positions than teams without map teams lands here too: no run length fits.
        dbTracef("MOD -- Unexpected number of teams specified in map (%u, expecting %u)",
                 static_cast<unsigned>(mapTeams.size()), static_cast<unsigned>(expectedTeams));
        return false;
    }
    // Map team numbers need not start at 0, so groups are stored densely in ascending order with
    // their numbers beside them: map teams 1 and 2 become groups 0 and 1, with groupTeam holding 1
    // and 2.
    std::vector<uint32_t> groupTeam;
    std::vector<std::vector<size_t>> groups;
    for (auto& [team, members] : mapTeams)
    {
        groupTeam.push_back(team);
        groups.push_back(members);
    }

    // order[i] names the group whose positions front-end team i takes. Without a shuffle it is the
    // identity, so team 0 takes the first group.
    std::vector<size_t> order(groups.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (shuffle)
    {
        ShuffleWith(random, order);
    }

    struct Pairing
    {
        uint32_t teamId;
        // Points into frontEndTeams, which must stay unchanged while the pairs are in use. The
        // positions are a copy instead, because they are shuffled per pair.
        const std::vector<size_t>* slots;
        std::vector<size_t> positions;
    };
    std::vector<Pairing> pairs;
    for (const auto& [team, slots] : frontEndTeams)
    {
        // The front end numbers its teams from 0; a number past the map's groups has no
        // positions to take.
        const size_t available = team < groups.size() ? groups[order[team]].size() : 0;
        // A team in the map has at least one slot, so a team number past the groups, with 0
        // available, always fails here. That keeps the indexing of groupTeam and order below in
        // range.
        if (available < slots.size())
        {
            dbTracef(
                "MOD -- Not enough starting positions defined for the current teams (%u, "
                "need %u)",
                static_cast<unsigned>(available), static_cast<unsigned>(slots.size()));
            return false;
        }
        // Only the positions follow the shuffled order; the team number does not. With order {1,
        // 0}, team 0 keeps groupTeam[0] but starts at the places of group 1.
        pairs.push_back(Pairing{groupTeam[team], &slots, groups[order[team]]});
    }

    // Requested slots: within the team's range, and no two slots asking for the same one.
    const bool freeForAll = (static_cast<uint32_t>(m_record.gameType) & kFreeForAllTypes) != 0;
    // One flag covers all teams: a single request that is out of range or taken twice puts all
    // slots back to place order.
    bool fit = true;
    for (const Pairing& pair : pairs)
    {
        const uint32_t count = static_cast<uint32_t>(pair.positions.size());
        std::vector<bool> taken(count, false);
        for (const size_t s : *pair.slots)
        {
            const uint32_t slotIndex = m_record.slots[s].SlotIndex;
            // The first slot number of the team. Free-for-all packs teams by their size, so with
            // two positions each team 2 starts at 4; otherwise teams are spaced four apart and
            // team 1 with four positions accepts 4 to 7.
            const uint32_t base = freeForAll ? pair.teamId * count : 4 * pair.teamId;
            if (!freeForAll && (slotIndex < base || slotIndex >= base + count))
            {
                fit = false;
                continue;
            }
            // The subtraction is unsigned and wraps for a slot number below base. The range tests
            // before and after it keep such a value from indexing taken.
            const uint32_t p = slotIndex - base;
            if (freeForAll && (slotIndex < base || p >= count))
            {
                // Outside the team's positions; falls back to place order below.
                fit = false;
                continue;
            }
            if (taken[p])
            {
                dbTracef("MOD -- Two players request start slot %u; using place order",
                         static_cast<unsigned>(slotIndex));
                fit = false;
                continue;
            }
            taken[p] = true;
        }
    }

    // A second pass, because fit is known only after the requests of all teams have been checked.
    for (Pairing& pair : pairs)
    {
        if (shuffle)
        {
            // Shuffles within the team after the requests were checked, so a requested slot then
            // picks a place in the shuffled list and not a fixed spot on the map.
            ShuffleWith(random, pair.positions);
        }
        const uint32_t count = static_cast<uint32_t>(pair.positions.size());
        for (size_t place = 0; place < pair.slots->size(); ++place)
        {
            const size_t s = (*pair.slots)[place];
            // Place order is always in range, as each pair was checked to have at least as many
            // positions as slots.
            size_t p = place;
            if (fit)
            {
                // Must stay the same formula as base in the check above, since only that check
                // proves p in range. Slot number 5 for team 1 at four apart gives p = 1.
                p = m_record.slots[s].SlotIndex -
                    (freeForAll ? pair.teamId * count : 4 * pair.teamId);
            }
            m_record.playerMap.push_back(ModPlayerMapEntry{static_cast<uint32_t>(s),
                                                           positions[pair.positions[p]].playerId,
                                                           static_cast<int32_t>(pair.teamId)});
        }
    }
    return true;
}

// Takes the entries as they are, with no check against the slots or the world. The lookups below
// return the first match, so a repeated id hides later entries.
void ModSetup::SetPlayerMap(std::vector<ModPlayerMapEntry> entries)
{
    m_record.playerMap = std::move(entries);
}

uint32_t ModSetup::GetPlayerIDAt(uint32_t setupIndex) const
{
    for (const ModPlayerMapEntry& entry : m_record.playerMap)
    {
        if (entry.setupIndex == setupIndex)
        {
            return entry.simID;
        }
    }
    // Marks a slot that has no world player, such as a campaign slot beyond the world's player
    // count.
    return 0xFFFFFFFF;
}

int32_t ModSetup::GetTeamOfPlayer(uint32_t playerId) const
{
    for (const ModPlayerMapEntry& entry : m_record.playerMap)
    {
        if (entry.simID == playerId)
        {
            return entry.simTeam;
        }
    }
    // Returned for a player outside the map. A player mapped by the campaign or survival branch
    // has an entry and gets kNoTeam instead.
    return 0x7FFFFFFE;
}

bool ModSetup::IsPlayerInMap(uint32_t playerId) const
{
    return std::any_of(m_record.playerMap.begin(), m_record.playerMap.end(),
                       [playerId](const ModPlayerMapEntry& e) { return e.simID == playerId; });
}

// Goes from world player id to map entry to slot. The index is checked because SetPlayerMap can
// store one that has no slot; both that case and an unmapped player give null.
const ModSlot* ModSetup::GetPlayerSlot(uint32_t playerId) const
{
    for (const ModPlayerMapEntry& entry : m_record.playerMap)
    {
        if (entry.simID == playerId)
        {
            return entry.setupIndex < m_record.slots.size() ? &m_record.slots[entry.setupIndex]
                                                            : nullptr;
        }
    }
    return nullptr;
}

// Lets the getters below skip a null test: a player without a slot reads the values of a
// default-built ModSlot. The shared object is const, so no caller can change it for the others.
const ModSlot& ModSetup::SlotOfPlayer(uint32_t playerId) const
{
    static const ModSlot s_none;
    const ModSlot* slot = GetPlayerSlot(playerId);
    return slot != nullptr ? *slot : s_none;
}

// For an unmapped player this is ModSlot's default, not a statement about the player; use
// IsPlayerInMap to tell the two apart.
bool ModSetup::IsPlayerHuman(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).Human;
}

bool ModSetup::IsPlayerReferee(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).Referee;
}

std::u16string ModSetup::GetPlayerName(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).Name;
}

uint8_t ModSetup::GetPlayerRace(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).Race;
}

int32_t ModSetup::GetPlayerAIDiff(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).AIDiff;
}

int32_t ModSetup::GetPlayerHeroIndex(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).HeroIndex;
}

bool ModSetup::GetPlayerWasRandom(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).WasRandom;
}

int32_t ModSetup::GetPlayerOnlineLevel(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).OnlineLevel;
}

uint64_t ModSetup::GetPlayerOnlineId(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).OnlineId;
}

// Takes a player id and goes through the player map, whereas SetSlotLoadout takes a slot index.
// The two numbers need not agree.
ArmyColours ModSetup::GetSlotLoadout(uint32_t playerId) const
{
    return SlotOfPlayer(playerId).loadout;
}

// This and the two functions below mix in the blueprint database's section, so their results
// depend on blueprint data as well as on their folders. The files are read anew on each call.
uint32_t ModSetup::ComputeCampaignContentCRC()
{
    return ContentCRC({"data:campaign\\*.*", "data:simulation\\vesk\\*.*"});
}

uint32_t ModSetup::ComputeSurvivalContentCRC()
{
    return ContentCRC({"data:simulation\\vesk\\survive\\*.*"});
}

uint32_t ModSetup::ComputeCameraContentCRC()
{
    return ContentCRC({"data:maps\\pvp\\_cameras\\*.*"});
}

// Adds the record to the block as nested sections. Machines that compare the result must add the
// same fields in the same order. Slot names, online ids and loadouts are not added, so a
// difference in them does not show here.
void ModSetup::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so each name is looked up in the dictionary once, on the first call,
    // and reused afterwards.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_setup = key("ModSetup");
    static const Dictionary::Key s_seed = key("randomSeed");
    static const Dictionary::Key s_assigned = key("PlayersAssigned");
    static const Dictionary::Key s_playerMax = key("PlayerMax");
    // Listed in the order of the Option_ constants; the loop below pairs key i with option i, so a
    // swap would label values wrongly.
    static const std::array<Dictionary::Key, Option_Count> s_options{
        key("Option_aiDiff"),
        key("Option_resStart"),
        key("Option_lockTeams"),
        key("Option_cheats"),
        key("Option_startLocation"),
        key("Option_gameSpeed"),
        key("Option_victoryPointTicker")};
    static const Dictionary::Key s_slots = key("PlayerSetupArray");
    static const Dictionary::Key s_index = key("Index");
    static const Dictionary::Key s_human = key("Human");
    static const Dictionary::Key s_team = key("Team");
    static const Dictionary::Key s_race = key("Race");
    static const Dictionary::Key s_aiDiff = key("AIDiff");
    static const Dictionary::Key s_slotIndex = key("SlotIndex");
    static const Dictionary::Key s_hero = key("HeroIndex");
    static const Dictionary::Key s_random = key("WasRandom");
    static const Dictionary::Key s_level = key("OnlineLevel");
    static const Dictionary::Key s_referee = key("Referee");
    static const Dictionary::Key s_map = key("PlayerMap");
    static const Dictionary::Key s_setupIndex = key("SetupIndex");
    static const Dictionary::Key s_simId = key("SimID");
    static const Dictionary::Key s_simTeam = key("SimTeam");

    PushCRCSection(block, s_setup);
    AddCRCValues(block, CRCField{s_seed, m_record.randomSeed},
                 CRCField{s_assigned, static_cast<uint32_t>(m_record.playerMap.size())},
                 CRCField{s_playerMax, m_record.playerMax});
    for (size_t i = 0; i < Option_Count; ++i)
    {
        AddCRCValue(block, s_options[i], m_record.options[i]);
    }
    PushCRCSection(block, s_slots);
    for (size_t i = 0; i < m_record.slots.size(); ++i)
    {
        const ModSlot& slot = m_record.slots[i];
        // The index goes in with the fields, so the slot's place in the list is part of the token.
        AddCRCValues(block, CRCField{s_index, static_cast<uint32_t>(i)},
                     CRCField{s_human, slot.Human}, CRCField{s_team, slot.Team},
                     CRCField{s_race, slot.Race}, CRCField{s_aiDiff, slot.AIDiff},
                     CRCField{s_slotIndex, slot.SlotIndex}, CRCField{s_hero, slot.HeroIndex},
                     CRCField{s_random, slot.WasRandom});
        AddCRCValues(block, CRCField{s_level, slot.OnlineLevel}, CRCField{s_referee, slot.Referee});
    }
    PopCRCSection(block);
    PushCRCSection(block, s_map);
    for (size_t i = 0; i < m_record.playerMap.size(); ++i)
    {
        const ModPlayerMapEntry& entry = m_record.playerMap[i];
        AddCRCValues(block, CRCField{s_index, static_cast<uint32_t>(i)},
                     CRCField{s_setupIndex, entry.setupIndex}, CRCField{s_simId, entry.simID},
                     CRCField{s_simTeam, entry.simTeam});
    }
    // Closes the player map section, and the next call closes the outer setup section; each push
    // needs its pop, or whatever is added to the block later lands in the wrong section.
    PopCRCSection(block);
    PopCRCSection(block);
}
