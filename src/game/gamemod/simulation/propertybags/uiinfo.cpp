/*
 * Loads the global UI settings: team colours, score scalars, event cues, minimap pings, arrows,
 * reticules and modifier lists. Load walks the attribute tables through small readers, each of
 * which leaves every table it enters, so that the next read starts from the same place. Names in
 * the data become ids through the cue and ping name tables, and the getters use those ids to find
 * the loaded records, with a fallback for unknown ones. PostLoadValidate runs after Load and drops
 * arrow references whose group lacks the needed bag.
 */
#include "game/gamemod/simulation/propertybags/uiinfo.h"

#include <algorithm>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/areaoutlinearrowbag.h"

const PropertyBagKey ModTuning::UIInfo::kKey{"ui"};

namespace ModTuning
{
namespace
{
constexpr size_t kMaxModifierPathLength = 259;
// Used as the group type when the two facing arrows are looked up, in the place where the race
// lookups pass BGT_Race.
constexpr int32_t kAreaOutlineArrows = 23;
constexpr size_t kMaxShortText = 127;
constexpr size_t kMaxText = 255;

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Splits the packed value from its lowest byte upwards: 0xFF0000FF gives {255, 0, 0, 255} and
// 0xA0000000 gives {0, 0, 0, 160}.
Math::Colour Unpack(uint32_t packed)
{
    return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
            static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

Math::Colour ReadColour(AttributesInterface& attributes, const char* key, uint32_t defaultColour)
{
    uint32_t packed = defaultColour;
    prop::LoadColourWithDefault(attributes, key, defaultColour, packed);
    return Unpack(packed);
}

// Differs from ReadColour only in the property reader it calls. The choice between the two belongs
// to the key being read, so swapping them can change how existing data is interpreted.
Math::Colour ReadLegacyColour(AttributesInterface& attributes, const char* key,
                              uint32_t defaultColour)
{
    uint32_t packed = defaultColour;
    prop::LoadColourLegacy(attributes, key, defaultColour, packed);
    return Unpack(packed);
}

// The attribute and the default are in seconds but the result is in ticks, so a float filled from
// here must not be converted again.
float ReadTicksAsFloat(AttributesInterface& attributes, const char* key, float defaultSeconds)
{
    float seconds = defaultSeconds;
    prop::GetFloatWithDefault(attributes, key, defaultSeconds, seconds);
    return static_cast<float>(SecondsToTicks()(seconds));
}

void ReadTeamColourSet(AttributesInterface& attributes, const char* name,
                       UIInfo::TeamColourSet& set)
{
    // The position of a key is its index in the set, so "local" is 0 and "team0" is 4. The set
    // must not have more than these ten slots, since the loop runs over the set's size and indexes
    // this array with it.
    static constexpr const char* kKeys[] = {"local", "enemy", "ally",  "neutral", "team0",
                                            "team1", "team2", "team3", "team4",   "team5"};
    static constexpr uint32_t kDefaults[] = {0xFF0000FFu, 0xFFFF0000u, 0xFFFFFF00u};
    attributes.EnterTable(name);
    for (size_t i = 0; i < set.size(); ++i)
    {
        // Only the first three keys have defaults of their own. The test also keeps the index
        // inside the three-element array; from "neutral" on, the default is opaque white.
        set[i] = ReadColour(attributes, kKeys[i], i < 3 ? kDefaults[i] : kOpaqueWhite);
    }
    attributes.LeaveTable();
}

// Fills everything except the cue's id, which the caller has to set. Lifetime and repeat time are
// stored in ticks, while the radius is stored as read.
void ReadEventCue(AttributesInterface& attributes, const char* name, UIInfo::EventCueInfo& cue)
{
    attributes.EnterTable(name);
    cue.lifetime = ReadTicksAsFloat(attributes, "lifetime", 20.0f);
    std::string text;
    prop::GetStringWithDefault(attributes, "ping_type", "", kMaxShortText, text);
    // A missing or unknown ping type is stored as kPingTypeCount, one past the last valid type,
    // which GetPingInfo answers with its empty ping.
    cue.pingType = UIInfo::ParsePingType(text);
    prop::GetBoolWithDefault(attributes, "ping_minimap", false, cue.pingMinimap);
    prop::GetIntWithDefault(attributes, "repeat_count", 0, cue.repeatCount);
    cue.repeatTime = ReadTicksAsFloat(attributes, "repeat_time", 0.0f);
    prop::GetFloatWithDefault(attributes, "repeat_radius", 0.0f, cue.repeatRadius);
    cue.alertText = prop::GetLocString(attributes, "alert_text");
    cue.helpTextTitle = prop::GetLocString(attributes, "help_text_title");
    cue.helpTextDescription = prop::GetLocString(attributes, "help_text_description");
    prop::GetStringWithDefault(attributes, "sound", "", kMaxShortText, cue.sound);
    prop::GetStringWithDefault(attributes, "icon", "", kMaxShortText, cue.icon);
    prop::GetBoolWithDefault(attributes, "disabled", false, cue.disabled);
    cue.textColour = ReadColour(attributes, "text_colour", kOpaqueWhite);
    attributes.LeaveTable();
}

// The times here are stored as read, without the tick conversion that event cues get. ReadPingInfo
// relies on this when it adds them up to derive a repeat time.
void ReadPingBlip(AttributesInterface& attributes, const char* name, UIInfo::PingBlip& blip)
{
    attributes.EnterTable(name);
    prop::GetFloatWithDefault(attributes, "angle_begin", 0.0f, blip.angleBegin);
    prop::GetFloatWithDefault(attributes, "angle_end", 0.0f, blip.angleEnd);
    prop::GetFloatWithDefault(attributes, "scalex_begin", 1.0f, blip.scaleXBegin);
    prop::GetFloatWithDefault(attributes, "scalex_end", 1.0f, blip.scaleXEnd);
    prop::GetFloatWithDefault(attributes, "scaley_begin", 1.0f, blip.scaleYBegin);
    prop::GetFloatWithDefault(attributes, "scaley_end", 1.0f, blip.scaleYEnd);
    prop::GetFloatWithDefault(attributes, "time_begin", 0.0f, blip.timeBegin);
    prop::GetFloatWithDefault(attributes, "time_end", 0.0f, blip.timeEnd);
    blip.colourBegin = ReadLegacyColour(attributes, "colour_begin", kOpaqueWhite);
    blip.colourEnd = ReadLegacyColour(attributes, "colour_end", kOpaqueWhite);
    prop::GetIntWithDefault(attributes, "num_shadows", 0, blip.numShadows);
    prop::GetIntWithDefault(attributes, "shadow_fade", 0, 255, 0, blip.shadowFade);
    prop::GetFloatWithDefault(attributes, "shadow_time_delta", 0.0f, blip.shadowTimeDelta);
    prop::GetFloatWithDefault(attributes, "blink_on_time", 0.0f, blip.blinkOnTime);
    prop::GetFloatWithDefault(attributes, "blink_off_time", 0.0f, blip.blinkOffTime);
    prop::GetBoolWithDefault(attributes, "once_only", false, blip.onceOnly);
    prop::GetFloatWithDefault(attributes, "ease_factor", -10.0f, 10.0f, 0.0f, blip.easeFactor);
    prop::GetStringWithDefault(attributes, "texture", "", kMaxShortText, blip.texture);
    attributes.LeaveTable();
}

void ReadPingInfo(AttributesInterface& attributes, std::string_view name, UIInfo::PingInfo& ping)
{
    // A ping without a table is left as the caller passed it, which is why Load resets all pings
    // first.
    if (!attributes.HasTable(name))
    {
        return;
    }
    attributes.EnterTable(name);
    prop::GetFloatWithDefault(attributes, "repeat_time", 0.0f, ping.repeatTime);
    prop::GetFloatWithDefault(attributes, "repeat_time_start", 0.0f, ping.repeatTimeStart);
    prop::GetBoolWithDefault(attributes, "scale_texture", true, ping.scaleTexture);
    for (size_t b = 0; b < ping.blips.size(); ++b)
    {
        const std::string key = "blip_interval_" + std::to_string(b);
        ReadPingBlip(attributes, key.c_str(), ping.blips[b]);
    }
    // A repeat time of zero or less means that it is derived from the blips: the time at which the
    // last shadow of the longest blip ends.
    if (ping.repeatTime <= 0.0f)
    {
        for (const UIInfo::PingBlip& blip : ping.blips)
        {
            // Shadows trail the blip by shadowTimeDelta each, so 3 shadows 0.1 apart on a blip
            // ending at 2.0 finish at 2.3. A second blip without shadows that ends at 1.5 leaves
            // the result at 2.3. If all blips give 0, the repeat time ends as 0.
            ping.repeatTime =
                std::max(ping.repeatTime,
                         static_cast<float>(blip.numShadows) * blip.shadowTimeDelta + blip.timeEnd);
        }
    }
    attributes.LeaveTable();
}

// Pairs the table key of an event cue with its id. The ids are neither in order nor without gaps:
// the first row has id 2, and 10, 11 and 20 don't occur. Cues must therefore be searched by id and
// not indexed by it.
struct CueName
{
    const char* name;
    int32_t id;
};

// In reading order.
constexpr CueName kEventCues[] = {
    {"construction_cancel", 2},
    {"construction_complete", 1},
    {"squad_complete", 3},
    {"player_dropped", 4},
    {"player_kicked", 41},
    {"teammate_answer_to_concede_yes", 44},
    {"teammate_answer_to_concede_no", 45},
    {"teammate_answer_to_kick_continue", 42},
    {"teammate_answer_to_kick_dispute", 43},
    {"ai_takeover", 12},
    {"ping_of_shame", 5},
    {"ping_of_shame_local", 6},
    {"player_killed", 7},
    {"player_conceded", 8},
    {"strategic_point_captured", 27},
    {"strategic_point_reverting", 26},
    {"strategic_point_secured", 28},
    {"infantry_attacked", 15},
    {"vehicle_attacked", 16},
    {"player_attacked", 17},
    {"resource_depleted", 30},
    {"player_cheated", 9},
    {"teammate_attacked", 18},
    {"host_migrated", 19},
    {"upgrade_cancel", 22},
    {"upgrade_complete", 21},
    {"upgrade_started", 23},
    {"info_point_active", 24},
    {"ability_executed", 25},
    {"sit_rep", 29},
    {"mine_detected", 31},
    {"sniped", 32},
    {"squad_pinned", 33},
    {"casualty_squad_spawned", 34},
    {"objective_visible", 35},
    {"objective_completed", 36},
    {"objective_failed", 37},
    {"squad_reinforced", 38},
    {"wargear_acquired", 39},
    {"automatic_building_placement_failed", 40},
};

// A missing arrow is only noted here and returned as null, so loading goes on. Whether a found
// group really holds an arrow bag is checked later, in PostLoadValidate.
const PropertyBagGroup* ReadArrow(AttributesInterface& attributes, const char* key)
{
    const PropertyBagGroup* arrow = prop::GetPropertyBagGroup(attributes, key, kAreaOutlineArrows);
    if (arrow == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "Missing %s", key);
    }
    return arrow;
}

// Each entry's template reference names a modifier; its kind index joins the list of its
// family. Names no family holds are skipped.
void ReadDecoratorModifierList(AttributesInterface& attributes, std::string_view name,
                               UIInfo::DecoratorModifiers& lists)
{
    if (!attributes.HasTable(name))
    {
        return;
    }
    attributes.EnterTable(name);
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string path;
        attributes.GetString(AttributesInterface::GetReferenceAttributeName(), path,
                             kMaxModifierPathLength);
        uint32_t kind = 0;
        int32_t family = -1;
        // The family is used as an index, so it is checked against both ends first. The test for a
        // negative value has to come before the cast, which would turn -1 into a huge number.
        if (FindModifierKind(path, kind, family) && family >= 0 &&
            static_cast<size_t>(family) < lists.size())
        {
            // Kinds are appended without a search for duplicates, so a modifier listed twice
            // appears twice.
            lists[static_cast<size_t>(family)].push_back(kind);
        }
        // Reached for skipped entries as well, so every EnterChild is matched before the next
        // child is entered.
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// Collects the units of each race under the race's group id. The caller clears the map and checks
// that the table exists, since this function does neither.
void ReadArmyPainterLists(AttributesInterface& attributes,
                          std::map<uint32_t, std::vector<const PropertyBagGroup*>>& lists)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    attributes.EnterTable("army_painter_unit_lists");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        // An entry whose race can't be resolved is passed over as a whole, and its units are not
        // read.
        if (const PropertyBagGroup* race = prop::GetPropertyBagGroup(attributes, "race", BGT_Race))
        {
            // Indexing the map creates the list on first use and finds it again later, so two
            // entries for the same race are joined in file order. A race with no usable units
            // still gets an empty list.
            std::vector<const PropertyBagGroup*>& units = lists[race->GetID()];
            attributes.EnterTable("units");
            const size_t entries = attributes.GetChildCount();
            // The list may already hold units of an earlier entry, so the new entries are added to
            // its current size.
            units.reserve(units.size() + entries);
            for (size_t j = 0; j < entries; ++j)
            {
                std::string name;
                prop::GetStringAtIndexWithDefault(attributes, j, "", kMaxText, name);
                // Empty names, names without a group and a missing manager all give null and are
                // skipped without a message, so the list can be shorter than the table.
                const PropertyBagGroup* unit =
                    !name.empty() && manager != nullptr ? manager->GetGroup(name) : nullptr;
                if (unit != nullptr)
                {
                    units.push_back(unit);
                }
            }
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}
}  // namespace

// Searches by id, as the table is in reading order. An unknown id gives an empty view, so callers
// can test the result with empty().
std::string_view UIInfo::GetEventCueName(int32_t id)
{
    for (const CueName& cue : kEventCues)
    {
        if (cue.id == id)
        {
            return cue.name;
        }
    }
    return {};
}

// The ping types form one range over three tables: 0 to 11 fixed, 12 to 28 weak and 29 to 45
// strong. The names serve both as table keys in Load and as the values ParsePingType accepts, so
// moving a name changes the type number it stands for.
std::string_view UIInfo::GetPingTypeName(int32_t pingType)
{
    static constexpr const char* kFixed[] = {"general_ping",
                                             "combat_ping",
                                             "power_ping",
                                             "selection_ping",
                                             "building_boom_ping",
                                             "ability_ping",
                                             "primary_objective_ping",
                                             "secondary_objective_ping",
                                             "attack_here_ping",
                                             "defend_here_ping",
                                             "capture_here_ping",
                                             "ui_minimap_ping"};
    static constexpr const char* kWeak[] = {
        "ui_weak_commandbtn",      "ui_weak_squadicon",       "ui_weak_squadcontrol",
        "ui_weak_upgradebtn",      "ui_weak_objective",       "ui_weak_eventcue",
        "ui_weak_tacmapbtn",       "ui_weak_abilitybtn",      "ui_weak_prodqueue",
        "ui_weak_selectallshield", "ui_weak_resourcereadout", "ui_weak_popcapreadout",
        "ui_weak_selectionarea",   "ui_weak_commandarea",     "ui_weak_unitportraitarea",
        "ui_weak_tacmapexitbtn",   "ui_weak_continuebtn"};
    static constexpr const char* kStrong[] = {
        "ui_strong_commandbtn",      "ui_strong_squadicon",       "ui_strong_squadcontrol",
        "ui_strong_upgradebtn",      "ui_strong_objective",       "ui_strong_eventcue",
        "ui_strong_tacmapbtn",       "ui_strong_abilitybtn",      "ui_strong_prodqueue",
        "ui_strong_selectallshield", "ui_strong_resourcereadout", "ui_strong_popcapreadout",
        "ui_strong_selectionarea",   "ui_strong_commandarea",     "ui_strong_unitportraitarea",
        "ui_strong_tacmapexitbtn",   "ui_strong_continuebtn"};
    // The last table is indexed without a further check, so kPingTypeCount must not exceed 12 + 17
    // + 17 = 46.
    if (pingType < 0 || pingType >= kPingTypeCount)
    {
        return {};
    }
    if (pingType < 12)
    {
        return kFixed[pingType];
    }
    // The start of each range is subtracted: type 12 gives kWeak[0], "ui_weak_commandbtn", and
    // type 30 gives kStrong[1], "ui_strong_squadicon". A name added to an earlier table shifts the
    // bounds 12 and 29.
    return pingType < 29 ? kWeak[pingType - 12] : kStrong[pingType - 29];
}

// Inverts GetPingTypeName by trying every type, so both directions share one set of names and
// can't drift apart. Case is ignored, and an empty or unknown name gives kPingTypeCount.
int32_t UIInfo::ParsePingType(std::string_view name)
{
    for (int32_t type = 0; type < kPingTypeCount; ++type)
    {
        if (!name.empty() && base::EqualsNoCase(name, GetPingTypeName(type)))
        {
            return type;
        }
    }
    return kPingTypeCount;
}

// Refills the whole bag. Containers and records that are appended to, or whose tables may be
// absent, are reset first, so that nothing from an earlier load survives.
void UIInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    std::string text;
    prop::GetStringWithDefault(attributes, "attack_individuals_action", "", kMaxText, text);
    attackIndividualsAction = dca::GetKey(text);

    attributes.EnterTable("team_colours");
    ReadTeamColourSet(attributes, "boundary", teamColours[kBoundary]);
    ReadTeamColourSet(attributes, "healthbar", teamColours[kHealthbar]);
    ReadTeamColourSet(attributes, "ingame", teamColours[kIngame]);
    ReadTeamColourSet(attributes, "map", teamColours[kMap]);
    ReadTeamColourSet(attributes, "symbol", teamColours[kSymbol]);
    ReadTeamColourSet(attributes, "taskbar", teamColours[kTaskbar]);
    ReadTeamColourSet(attributes, "ui", teamColours[kUI]);
    attributes.LeaveTable();
    decoratorArmourTint = ReadColour(attributes, "decorator_armor_tint", kOpaqueWhite);
    decoratorEnergyTint = ReadColour(attributes, "decorator_energy_tint", kOpaqueWhite);

    struct Scalar
    {
        const char* key;
        float defaultValue;
    };
    // The row number is the index into scoreScalars. The array is sized by kScoreScalars, so
    // raising that count without adding a row would leave a null key for the loop below to read.
    static constexpr Scalar kScalars[kScoreScalars] = {{"building_ambient_destroyed_scalar", 1.0f},
                                                       {"building_ambient_occupied_scalar", 50.0f},
                                                       {"building_constructed_scalar", 50.0f},
                                                       {"building_destroyed_scalar", 100.0f},
                                                       {"building_lost_scalar", -20.0f},
                                                       {"building_occupied_lost_scalar", -25.0f},
                                                       {"building_occupied_seized_scalar", 100.0f},
                                                       {"inf_enemy_killed_scalar", 40.0f},
                                                       {"inf_friendlyfire_scalar", -10.0f},
                                                       {"inf_lost_scalar", -5.0f},
                                                       {"inf_produced_ptscalar", 10.0f},
                                                       {"inf_reinforced_scalar", 5.0f},
                                                       {"inf_weapons_acquired_bonus", 50.0f},
                                                       {"ter_power_gain_scalar", 0.5f},
                                                       {"ter_requisition_gain_scalar", 0.1f},
                                                       {"ve_enemy_killed_scalar", 40.0f},
                                                       {"ve_friendlyfire_scalar", -10.0f},
                                                       {"ve_lost_scalar", -5.0f},
                                                       {"ve_produced_scalar", 10.0f}};
    for (size_t i = 0; i < kScoreScalars; ++i)
    {
        prop::GetFloatWithDefault(attributes, kScalars[i].key, kScalars[i].defaultValue,
                                  scoreScalars[i]);
    }
    scoreTextColour = ReadLegacyColour(attributes, "scoretext", kOpaqueWhite);
    highlightScoreTextColour = ReadLegacyColour(attributes, "highlight_scoretext", 0xFFFFFF00u);
    teamScoreTextBackColour = ReadLegacyColour(attributes, "team_scoretext_back", 0xA0000000u);

    attributes.EnterTable("event_cues");
    // The default cue is read from the same kind of table as the others but kept outside the list;
    // GetEventCue returns it for ids it can't find.
    defaultEventCue = EventCueInfo{};
    ReadEventCue(attributes, "default_eventcue", defaultEventCue);
    eventCues.clear();
    for (const CueName& cue : kEventCues)
    {
        EventCueInfo& record = eventCues.emplace_back();
        // The id comes from the name table and not from the data, because ReadEventCue leaves it
        // alone.
        record.id = cue.id;
        ReadEventCue(attributes, cue.name, record);
    }
    attributes.LeaveTable();

    float scale = 1.0f;
    prop::GetFloatWithDefault(attributes, "blip_pixel_scale_x", 1.0f, 10000.0f, 1.0f, scale);
    // The reciprocal is stored, so a scale of 4 in the data becomes 0.25. The range starts at 1
    // because the value is used as a divisor.
    blipPixelScaleX = 1.0f / scale;
    prop::GetFloatWithDefault(attributes, "blip_pixel_scale_y", 1.0f, 10000.0f, 1.0f, scale);
    blipPixelScaleY = 1.0f / scale;
    // Needed because ReadPingInfo returns without touching its record when the ping's table is
    // absent.
    pings = {};
    for (int32_t type = 0; type < kPingTypeCount; ++type)
    {
        ReadPingInfo(attributes, GetPingTypeName(type), pings[static_cast<size_t>(type)]);
    }
    float seconds = 2.0f;
    prop::GetFloatWithDefault(attributes, "hud_arrow_forced_visibility_time", 0.0f, 999.0f, 2.0f,
                              seconds);
    hudArrowForcedVisibilityTime = SecondsToTicks()(seconds);

    // Each pair joins a table name to the member it fills, so both reticules get the same
    // treatment: reset to defaults, then read only if the table exists.
    for (const auto& [name, reticule] :
         {std::pair{"default_highlight_reticule", &defaultHighlightReticule},
          std::pair{"objective_highlight_reticule", &objectiveHighlightReticule}})
    {
        *reticule = RangeReticuleDisplay{};
        if (attributes.HasTable(name))
        {
            attributes.EnterTable(name);
            ReadRangeReticuleDisplay(*reticule, attributes);
            attributes.LeaveTable();
        }
    }

    moveFacingArrow = ReadArrow(attributes, "move_facing_arrow");
    weaponFacingArrow = ReadArrow(attributes, "weapon_facing_arrow");
    prop::GetFloatWithDefault(attributes, "hp_fade_begin_distance", 0.0f, 99999.0f, 50.0f,
                              hpFadeBeginDistance);
    prop::GetFloatWithDefault(attributes, "hp_fade_begin_alpha", 0.0f, 1.0f, 1.0f,
                              hpFadeBeginAlpha);
    prop::GetFloatWithDefault(attributes, "hp_fade_end_distance", 0.0f, 99999.0f, 50.0f,
                              hpFadeEndDistance);
    prop::GetFloatWithDefault(attributes, "hp_fade_end_alpha", 0.0f, 1.0f, 1.0f, hpFadeEndAlpha);
    rearHitKickerText = prop::GetLocString(attributes, "rear_hit_kicker_text");
    prop::GetStringWithDefault(attributes, "performance_test_map", "", kMaxShortText,
                               performanceTestMap);
    prop::GetIntWithDefault(attributes, "performance_test_seed", 0, performanceTestSeed);
    attributes.EnterTable("perf_test_races");
    // These values are read by position and not by key; a position the list doesn't have takes 0.
    for (size_t i = 0; i < kPerfTestRaces; ++i)
    {
        prop::GetIntAtIndexWithDefault(attributes, i, 0, perfTestRaces[i]);
    }
    attributes.LeaveTable();
    // The variable still holds the arrow visibility time from above, so it is set to this key's
    // own default before it is reused.
    seconds = 10.0f;
    prop::GetFloatWithDefault(attributes, "under_attack_event_delay", 10.0f, seconds);
    underAttackEventDelay = SecondsToTicks()(seconds);
    prop::GetFloatWithDefault(attributes, "text_kicker_height_offset", 0.0f,
                              textKickerHeightOffset);

    // Emptied first because ReadDecoratorModifierList only appends, and returns early when its
    // table is absent. Each of the four tables below feeds its own group of per-family lists.
    decoratorModifiers = {};
    if (attributes.HasTable("decorator_modifiers"))
    {
        attributes.EnterTable("decorator_modifiers");
        ReadDecoratorModifierList(attributes, "melee_dmg_dealt_modifiers",
                                  decoratorModifiers[kMeleeDamageDealt]);
        ReadDecoratorModifierList(attributes, "melee_dmg_received_modifiers",
                                  decoratorModifiers[kMeleeDamageReceived]);
        ReadDecoratorModifierList(attributes, "ranged_dmg_dealt_modifiers",
                                  decoratorModifiers[kRangedDamageDealt]);
        ReadDecoratorModifierList(attributes, "ranged_dmg_received_modifiers",
                                  decoratorModifiers[kRangedDamageReceived]);
        attributes.LeaveTable();
    }

    armyPainterUnitLists.clear();
    if (attributes.HasTable("army_painter_unit_lists"))
    {
        ReadArmyPainterLists(attributes, armyPainterUnitLists);
    }
    prop::LoadDCAKey(attributes, "fx_rally_point", fxRallyPoint);
    prop::LoadDCAKey(attributes, "fx_rally_point_loop", fxRallyPointLoop);
    prop::LoadDCAKey(attributes, "fx_rally_point_unit", fxRallyPointUnit);
    prop::LoadDCAKey(attributes, "fx_rally_point_unit_loop", fxRallyPointUnitLoop);
}

// The pairs hold pointers to the two members, so assigning through `arrow` clears the member
// itself. Afterwards each arrow is either null or a group that holds an AreaOutlineArrowBag, and
// users only have to test for null.
void UIInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    for (auto [arrow, name] : {std::pair{&moveFacingArrow, "Invalid move_facing_arrow"},
                               std::pair{&weaponFacingArrow, "Invalid weapon_facing_arrow"}})
    {
        // The null test has to come first, as the query dereferences the group. An arrow already
        // missing in Load therefore gets this error as well as the earlier note.
        if (*arrow == nullptr || Query<AreaOutlineArrowBag>(**arrow) == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  group.GetFilename().c_str(), "%s", name);
            *arrow = nullptr;
        }
    }
}

// Searches the loaded cues by id and falls back to the default cue, so the caller gets a usable
// record for any id. The reference points into this bag, and another Load clears the list behind
// it.
const UIInfo::EventCueInfo& UIInfo::GetEventCue(int32_t id) const
{
    for (const EventCueInfo& cue : eventCues)
    {
        if (cue.id == id)
        {
            return cue;
        }
    }
    return defaultEventCue;
}

const UIInfo::PingInfo& UIInfo::GetPingInfo(int32_t pingType) const
{
    // Returned for numbers outside the range, including the kPingTypeCount that ParsePingType
    // gives for unknown names. It is static so that the reference stays valid after the call.
    static const PingInfo kNoPing;
    return pingType >= 0 && pingType < kPingTypeCount ? pings[static_cast<size_t>(pingType)]
                                                      : kNoPing;
}
}  // namespace ModTuning
