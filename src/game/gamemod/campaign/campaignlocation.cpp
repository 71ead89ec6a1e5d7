/*
 * Takes a campaign location from its Lua definition through saving and restoring, and answers
 * queries about it. LoadDefinition has to run first, because it creates the list of stratagems
 * that LoadProfile and ReadBinary only update: the Lua profile matches them by blueprint filename,
 * the binary save by position. ReadBinary collects everything in a SavedState and applies it only
 * after a complete read. WriteBinary and ReadSavedState must agree field by field. The free
 * functions at the end work out the weather level, find a location by id and count stratagems.
 */
#include "game/gamemod/campaign/campaignlocation.h"

#include <cstdio>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"

namespace
{
constexpr const char* kDefinitionSource = "planets.lua";
constexpr const char* kProfileSource = "campaign.lua";
constexpr const char* kBinarySource = "Binary Save Game File";
// The fewest bytes one saved stratagem takes: owner name (its length), threatened, change
// day, defend count.
constexpr uint64_t kSavedStratagemBytes = 4 + 1 + 4 + 4;

void LogMissingStratagemField(const char* source, const char* field)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                          "A Stratagem entry is missing a valid %s field.", field);
}

// One entry of the definition's "stratagems" table (the current table, or none when the entry
// is not a table).
CampaignStratagem ReadStratagemDefinition(const Velloc* state)
{
    CampaignStratagem stratagem;
    std::string text;
    // A null `state` fails both tests, so an entry that isn't a table logs both fields as missing
    // and comes back as a default stratagem.
    if (state != nullptr && state->GetString("ebp", text))
    {
        stratagem.m_PBG = FindCampaignBlueprint(text);
    }
    else
    {
        LogMissingStratagemField(kDefinitionSource, "ebp");
    }
    if (state != nullptr && state->GetString("owner", text))
    {
        stratagem.m_Owner = ParseStratagemOwner(text);
    }
    else
    {
        LogMissingStratagemField(kDefinitionSource, "owner");
    }
    return stratagem;
}

void ReadWeatherThresholds(Velloc& state, CampaignLocation& location)
{
    // Sized before the table is looked for, so both thresholds exist, as zeros, even when the
    // table is missing.
    location.weatherThresholds.assign(2, 0);
    if (!state.PushTable("vyrmid_weather_thresholds"))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, location.id.data(),
                              "Missing vyrmid_weather_thresholds table");
        return;
    }
    for (int32_t i = 1; i <= 2; ++i)
    {
        char key[16];
        // The keys count from 1 and the vector from 0: i = 1 gives "lvl_01_bound" for element 0.
        // The key takes 13 bytes with its terminator, which fits the buffer.
        std::snprintf(key, sizeof(key), "lvl_%02d_bound", static_cast<int>(i));
        GetCampaignInt(state, key, location.weatherThresholds[static_cast<size_t>(i - 1)]);
    }
    state.PopTable();
}

// The saved profile entries of the location's stratagems. A missing "ebp" or "owner" keeps
// the text of the entry before.
void ReadStratagemProfiles(Velloc& state, CampaignLocation& location)
{
    // Declared outside the callback, which is what carries their text from one entry to the next.
    std::string ebp;
    std::string owner;
    ForEachCampaignTable(state, "stratagems",
                         [&](int, int)
                         {
                             if (!state.GetString("ebp", ebp))
                             {
                                 LogMissingStratagemField(kProfileSource, "ebp");
                             }
                             if (!state.GetString("owner", owner))
                             {
                                 LogMissingStratagemField(kProfileSource, "owner");
                             }
                             // This and the two numbers below start afresh for each entry, so a
                             // missing one falls back to false or 0 and not to the previous
                             // entry's value.
                             bool threatened = false;
                             if (!state.GetBoolean("threatened", threatened))
                             {
                                 LogMissingStratagemField(kProfileSource, "threatened");
                             }
                             int32_t changeDate = 0;
                             if (!GetCampaignInt(state, "last_owner_change_date", changeDate))
                             {
                                 LogMissingStratagemField(kProfileSource, "last_owner_change_date");
                             }
                             int32_t defendCount = 0;
                             if (!GetCampaignInt(state, "defend_count", defendCount))
                             {
                                 LogMissingStratagemField(kProfileSource, "defend_count");
                             }
                             // The first stratagem whose blueprint filename equals `ebp`, letter
                             // case aside, takes the saved values. Stratagems without a blueprint
                             // can't match, and an entry that matches none is dropped without a
                             // message.
                             for (CampaignStratagem& stratagem : location.stratagems)
                             {
                                 if (stratagem.m_PBG != nullptr &&
                                     base::EqualsNoCase(stratagem.m_PBG->GetFilename(), ebp))
                                 {
                                     stratagem.ApplySaved(ParseStratagemOwner(owner), changeDate,
                                                          threatened, defendCount);
                                     break;
                                 }
                             }
                         });
}
}  // namespace

int32_t ParsePlanetStateDisplayKind(std::string_view name)
{
    if (base::EqualsNoCase(name, "animated"))
    {
        return PLANET_STATE_ANIMATED;
    }
    if (base::EqualsNoCase(name, "unique_and_animated"))
    {
        return PLANET_STATE_UNIQUE_AND_ANIMATED;
    }
    // Also the answer for unknown names, so a misspelt kind shows as simple and isn't reported
    // here.
    return PLANET_STATE_SIMPLE;
}

CampaignLocation::CampaignLocation(CampaignPlanet* parent) : m_parent(parent) {}

// Defined in this file, where campaignmission.h is included, because the unique_ptr in m_mission
// needs the complete type to delete the mission.
CampaignLocation::~CampaignLocation() = default;

void CampaignLocation::LoadDefinition(Velloc& state, CampaignLocation& location)
{
    state.GetString("id", location.id.data(), location.id.size());
    GetLocStringByKey("name", state, location.name);
    GetLocStringByKey("description", state, location.description);
    state.GetString("banner_image_file_path", location.bannerImagePath.data(),
                    location.bannerImagePath.size());
    // Sets the starting value of the same flag that LoadProfile and ApplySavedState later
    // overwrite with the saved one.
    state.GetBoolean("initially_locked", location.locked);
    ReadStringValues(state, "maps", location.maps);

    if (state.PushTable("stratagems"))
    {
        const int count = state.CountEntry();
        for (int i = 1; i <= count; ++i)
        {
            // Lua positions run from 1. An entry that can't be entered still adds a default
            // stratagem, because the binary save goes by position: if the second of three entries
            // is no table, the third saved record still meets the third stratagem.
            const bool entered = state.PushTable(i);
            location.stratagems.push_back(ReadStratagemDefinition(entered ? &state : nullptr));
            // Pops only what was pushed; popping after a failed PushTable would leave the
            // "stratagems" table too early.
            if (entered)
            {
                state.PopTable();
            }
        }
        state.PopTable();
    }

    GetCampaignInt(state, "target_completion_seconds", location.targetCompletionSeconds);
    ReadWeatherThresholds(state, location);
    ReadStringValues(state, "weather_postfixes", location.weatherPostfixes);
    std::string displayKind;
    // An absent key keeps the current kind, whereas a present but unknown text sets the simple
    // one.
    if (state.GetString("planet_state_ui_type", displayKind))
    {
        location.planetStateDisplayKind = ParsePlanetStateDisplayKind(displayKind);
    }
    state.GetBoolean("stratagems_ui_visible", location.stratagemsShown);
}

void CampaignLocation::LoadProfile(Velloc& state, CampaignLocation& location,
                                   const char* campaignId)
{
    state.GetBoolean("locked", location.locked);
    // Updates the stratagems that LoadDefinition created and adds none, so without a loaded
    // definition the saved entries have nothing to match.
    ReadStratagemProfiles(state, location);
    GetCampaignInt(state, "deploy_count", location.deployCount);
    state.GetBoolean("is_discovered", location.discovered);
    LoadLocationMissionFromProfile(state, &location, campaignId);
}

void CampaignLocation::WriteBinary(const CampaignLocation& location, fs::ByteStreamAdapter& out)
{
    out.WriteInt32(kBinaryVersion);
    out.WriteBool(location.locked);
    const CampaignMission* mission = location.GetMission();
    // Tells the reader whether a mission id and record follow; without a mission the stratagem
    // count comes next.
    out.WriteBool(mission != nullptr);
    if (mission != nullptr)
    {
        out.WriteString(std::string_view(mission->GetId()));
        mission->WriteBinary(out);
    }
    out.WriteInt32(location.GetStratagemCount());
    for (const CampaignStratagem& stratagem : location.stratagems)
    {
        // The owner is stored by name and parsed back by name, so the save doesn't depend on the
        // numeric values of the owner constants. No blueprint is written: a record's position
        // alone says which stratagem it belongs to.
        out.WriteString(std::string_view(GetStratagemOwnerName(stratagem.m_Owner)));
        out.WriteBool(stratagem.m_Threatened);
        out.WriteInt32(stratagem.m_LastOwnershipChangeDate);
        out.WriteInt32(stratagem.m_DefendCount);
    }
    out.WriteInt32(location.deployCount);
    out.WriteBool(location.discovered);
}

// Reads into `out` and leaves the location itself alone. A short stream throws from here;
// ReadBinary is the one that catches it.
bool CampaignLocation::ReadSavedState(const CampaignLocation& location, fs::ByteStreamAdapter& in,
                                      const char* campaignId, SavedState& out)
{
    if (in.ReadInt32() != kBinaryVersion)
    {
        return false;
    }
    out.locked = in.ReadBool();
    out.mission.reset();
    // The flag is read first, and the mission record is read only when it is true.
    if (in.ReadBool() && !ReadLocationMissionRecord(campaignId, in, out.mission))
    {
        return false;
    }
    const int32_t count = in.ReadInt32();
    // Bounds the loop by what the stream can still hold. A record takes at least 13 bytes, so with
    // 100 bytes left a count of 7 passes and 8 is refused.
    if (count < 0 ||
        static_cast<uint64_t>(count) > in.GetStream().Remaining() / kSavedStratagemBytes)
    {
        return false;
    }
    // Starts from the location's present list, which supplies the blueprints and keeps the values
    // of stratagems for which the save has no record.
    out.stratagems = location.stratagems;
    for (int32_t i = 0; i < count; ++i)
    {
        char owner[CampaignText().size()];
        in.ReadString(owner, sizeof(owner));
        const bool threatened = in.ReadBool();
        const int32_t changeDate = in.ReadInt32();
        const int32_t defendCount = in.ReadInt32();
        // Surplus records are read in full before being ignored, so that the deploy count after
        // them is found at the right place. With 3 defined stratagems and 5 saved, records 0 to 2
        // are applied and 3 and 4 only logged.
        if (static_cast<size_t>(i) < out.stratagems.size())
        {
            out.stratagems[static_cast<size_t>(i)].ApplySaved(ParseStratagemOwner(owner),
                                                              changeDate, threatened, defendCount);
        }
        else
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kBinarySource,
                                  "Save game contains more stratagems than are statically "
                                  "defined for this location (%s). Excess stratagems will be "
                                  "ignored.",
                                  location.id.data());
        }
    }
    out.deployCount = in.ReadInt32();
    out.discovered = in.ReadBool();
    return true;
}

void CampaignLocation::ApplySavedState(SavedState&& saved)
{
    locked = saved.locked;
    // A save without a mission leaves the location's current mission in place; it doesn't clear
    // it.
    if (saved.mission != nullptr)
    {
        // Must come before the move, after which saved.mission is null.
        saved.mission->SetLocation(this);
        SetMission(std::move(saved.mission));
    }
    stratagems = std::move(saved.stratagems);
    deployCount = saved.deployCount;
    // Has to follow SetMission, which forces the flag to true; in this order the saved value wins.
    discovered = saved.discovered;
}

bool CampaignLocation::ReadBinary(CampaignLocation& location, fs::ByteStreamAdapter& in,
                                  const char* campaignId)
{
    // Collected aside so that a refused or short record leaves the location unchanged, although
    // the stream has already moved on.
    SavedState saved;
    try
    {
        if (!ReadSavedState(location, in, campaignId, saved))
        {
            return false;
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    location.ApplySavedState(std::move(saved));
    return true;
}

void CampaignLocation::AddToChecksum(const CampaignLocation& location, CRCBlock& block)
{
    // The static keys are looked up once, on the first call, and reused for later checksums.
    static const Dictionary::Key s_mission = keyedCRCEntry::s_dictionary.GetKey("mission");
    static const Dictionary::Key s_locked = keyedCRCEntry::s_dictionary.GetKey("m_Locked");
    static const Dictionary::Key s_stratagems = keyedCRCEntry::s_dictionary.GetKey("Stratagems");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("Count");
    static const Dictionary::Key s_deployCount =
        keyedCRCEntry::s_dictionary.GetKey("m_DeployCount");
    static const Dictionary::Key s_discovered =
        keyedCRCEntry::s_dictionary.GetKey("m_bIsDiscovered");
    AddCRCComment(block, location.id.data());
    // Each section opened here must be closed again, on the path without a mission too, or the
    // values after it would land inside it.
    PushCRCSection(block, s_mission);
    if (const CampaignMission* mission = location.GetMission())
    {
        mission->AddToChecksum(block);
    }
    else
    {
        AddCRCComment(block, "No mission.");
    }
    PopCRCSection(block);
    AddCRCValue(block, s_locked, location.locked);
    PushCRCSection(block, s_stratagems);
    // The count goes in before the entries, so lists of different length already differ at this
    // value.
    AddCRCValue(block, s_count, static_cast<uint32_t>(location.stratagems.size()));
    for (const CampaignStratagem& stratagem : location.stratagems)
    {
        CampaignStratagem::AddToChecksum(stratagem, block);
    }
    PopCRCSection(block);
    AddCRCValue(block, s_deployCount, location.deployCount);
    AddCRCValue(block, s_discovered, location.discovered);
}

void CampaignLocation::SetMission(std::unique_ptr<CampaignMission> mission)
{
    // Takes ownership and destroys the mission held before.
    m_mission = std::move(mission);
    if (m_mission != nullptr)
    {
        // Only ever set here: passing null removes the mission but leaves the location discovered.
        discovered = true;
    }
}

std::unique_ptr<CampaignMission> CampaignLocation::ReleaseMission()
{
    // Moving from the unique_ptr leaves m_mission null, so the location has no mission afterwards
    // and the caller owns it. The discovered flag stays as it is.
    return std::move(m_mission);
}

const char* CampaignLocation::GetMapPath() const
{
    if (m_mission != nullptr)
    {
        // A non-empty override from the mission goes before the location's own maps, of which only
        // the first is used. The result points into the mission or the list, so it must not
        // outlive them.
        const char* override = m_mission->GetMapOverridePath();
        if (override != nullptr && override[0] != '\0')
        {
            return override;
        }
    }
    return maps.empty() ? nullptr : maps.front().data();
}

int32_t GetVyrmidWeatherLevel(const CampaignLocation& location, const CampaignPlanet& planet)
{
    const std::vector<int32_t>& thresholds = location.weatherThresholds;
    // Picks the first threshold that is not below the rating, which takes thresholds in ascending
    // order. With 10 and 20, a rating of 10 stops at index 0, 11 at index 1, and 21 passes both
    // and is heavy.
    for (size_t i = 0; i < thresholds.size(); ++i)
    {
        if (planet.vyrmidRating <= thresholds[i])
        {
            // The index itself is the level, capped so that a longer list can't give a level above
            // heavy.
            return i < VYRMID_WEATHER_HEAVY ? static_cast<int32_t>(i) : VYRMID_WEATHER_HEAVY;
        }
    }
    return VYRMID_WEATHER_HEAVY;
}

CampaignLocation* FindLocationById(const char* id, const CampaignState& state)
{
    if (id == nullptr)
    {
        return nullptr;
    }
    // Searches the planets in order and returns the first hit, so an id used on two planets finds
    // the earlier one.
    for (int32_t i = 0; i < state.GetPlanetCount(); ++i)
    {
        if (const CampaignPlanet* planet = state.GetPlanet(i))
        {
            if (CampaignLocation* location = planet->FindLocation(id))
            {
                return location;
            }
        }
    }
    return nullptr;
}

void CountLocationStratagems(const CampaignLocation& location, int32_t* total, int32_t* owned)
{
    // Adds to the counters without resetting them, so a caller can sum several locations but must
    // set the starting values. A total of 4 becomes 7 after a location with 3 stratagems. Either
    // pointer may be null when that count isn't wanted.
    for (const CampaignStratagem& stratagem : location.stratagems)
    {
        if (total != nullptr)
        {
            ++*total;
        }
        if (owned != nullptr && stratagem.m_Owner == OWNER_SELF)
        {
            ++*owned;
        }
    }
}
