#pragma once

// The in-game UI's tuning ("ui", group type 7, required): team colour sets, event cues,
// minimap and HUD pings, score scalars and colours, the highlight reticules, the facing-arrow
// outlines, health-bar fading, decorator tints and modifier lists, the army painter's unit
// lists per race, performance-test settings and the rally-point effects.
//
//   ui = {
//       team_colours = { ingame = { local = { r = 0, g = 0, b = 255, a = 255 }, ... }, ... },
//       event_cues = { default_eventcue = { lifetime = 20 },
//                      squad_complete = { ping_type = "general_ping", sound = "done" } },
//       general_ping = { repeat_time = 2, blip_interval_0 = { time_end = 1 } },
//       blip_pixel_scale_x = 4,                 -- kept as its reciprocal
//       default_highlight_reticule = { radius = 2, texture1 = "ui/ring" },  -- and objective_...
//       move_facing_arrow = "ui\area_outlines\shapes\arrow\facing_arrow",
//       decorator_modifiers = {       -- the modifiers a decorator shows, by what they change
//           melee_dmg_dealt_modifiers = { <modifiers\weapon_modifiers\...> {} }, ...
//       },
//       army_painter_unit_lists = { { race = "racebps\vendrake", units = { "sbps\..." } } },
//       perf_test_races = { 0, 1, 0, 1, 0, 1 },
//   }

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "engine/math/colour.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"

namespace ModTuning
{
class UIInfo final : public PropertyBagTemplate<UIInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr int32_t kPingTypeCount = 46;  // also the "none" ping type
    static constexpr size_t kTeamColourSets = 7;
    static constexpr size_t kScoreScalars = 19;
    static constexpr size_t kPerfTestRaces = 6;
    static constexpr size_t kModifierFamilies = 6;

    enum DecoratorModifierList : size_t
    {
        kMeleeDamageDealt = 0,
        kMeleeDamageReceived,
        kRangedDamageDealt,
        kRangedDamageReceived,
        kDecoratorModifierLists,
    };

    enum TeamColourSetIndex : size_t
    {
        kIngame = 0,
        kMap,
        kTaskbar,
        kHealthbar,
        kBoundary,
        kSymbol,
        kUI,
    };
    // local, enemy, ally, neutral, team0..team5
    using TeamColourSet = std::array<Math::Colour, 10>;

    struct EventCueInfo
    {
        int32_t id = 0;
        float lifetime = 0.0f;  // ticks
        int32_t pingType = kPingTypeCount;
        bool pingMinimap = false;
        int32_t repeatCount = 0;
        float repeatTime = 0.0f;  // ticks
        float repeatRadius = 0.0f;
        LocString alertText;
        LocString helpTextTitle;
        LocString helpTextDescription;
        std::string sound;
        std::string icon;
        Math::Colour textColour;
        bool disabled = false;
    };
    struct PingBlip
    {
        float scaleXBegin = 0.0f, scaleYBegin = 0.0f, scaleXEnd = 0.0f, scaleYEnd = 0.0f;
        Math::Colour colourBegin, colourEnd;
        float angleBegin = 0.0f, angleEnd = 0.0f;
        float shadowTimeDelta = 0.0f;
        int32_t numShadows = 0;
        int32_t shadowFade = 0;
        float blinkOnTime = 0.0f, blinkOffTime = 0.0f;
        bool onceOnly = false;
        float easeFactor = 0.0f;
        std::string texture;
        float timeBegin = 0.0f, timeEnd = 0.0f;
    };
    struct PingInfo
    {
        std::array<PingBlip, 4> blips;
        bool scaleTexture = false;
        float repeatTimeStart = 0.0f;
        float repeatTime = 0.0f;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Clears a facing arrow that is no area outline arrow, with a message.
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // The first cue of the id, else the default cue.
    const EventCueInfo& GetEventCue(int32_t id) const;
    // The ping of a type 0..45; a shared all-zero ping for any other.
    const PingInfo& GetPingInfo(int32_t pingType) const;
    // The ping type names; "" outside 0..45. ParsePingType ignores case, 46 for none.
    static std::string_view GetPingTypeName(int32_t pingType);
    // The record name of an event cue type ("strategic_point_captured" for 27); "" for none.
    static std::string_view GetEventCueName(int32_t id);
    static int32_t ParsePingType(std::string_view name);

    dca::Key attackIndividualsAction;
    Math::Colour decoratorArmourTint;
    Math::Colour decoratorEnergyTint;
    std::array<TeamColourSet, kTeamColourSets> teamColours{};
    EventCueInfo defaultEventCue;
    std::vector<EventCueInfo> eventCues;
    std::array<PingInfo, kPingTypeCount> pings{};
    float blipPixelScaleX = 1.0f;  // reciprocals
    float blipPixelScaleY = 1.0f;
    std::array<float, kScoreScalars> scoreScalars{};
    Math::Colour scoreTextColour;
    Math::Colour highlightScoreTextColour;
    Math::Colour teamScoreTextBackColour;
    int32_t hudArrowForcedVisibilityTime = 20;  // ticks
    RangeReticuleDisplay defaultHighlightReticule;
    RangeReticuleDisplay objectiveHighlightReticule;
    const PropertyBagGroup* moveFacingArrow = nullptr;
    const PropertyBagGroup* weaponFacingArrow = nullptr;
    float hpFadeBeginDistance = 50.0f, hpFadeBeginAlpha = 1.0f;
    float hpFadeEndDistance = 50.0f, hpFadeEndAlpha = 1.0f;
    LocString rearHitKickerText;
    std::string performanceTestMap;
    int32_t performanceTestSeed = 0;
    std::array<int32_t, kPerfTestRaces> perfTestRaces{};
    int32_t underAttackEventDelay = 100;  // ticks
    float textKickerHeightOffset = 0.0f;
    // Modifier kind indices per modifier target family (entity, player, squad, weapon,
    // upgrade, ability), for each kind of decorated damage (DecoratorModifierList order).
    using DecoratorModifiers = std::array<std::vector<uint32_t>, kModifierFamilies>;
    std::array<DecoratorModifiers, kDecoratorModifierLists> decoratorModifiers{};
    // By race blueprint id.
    std::map<uint32_t, std::vector<const PropertyBagGroup*>> armyPainterUnitLists;
    dca::Key fxRallyPoint, fxRallyPointLoop, fxRallyPointUnit, fxRallyPointUnitLoop;
};
}  // namespace ModTuning
