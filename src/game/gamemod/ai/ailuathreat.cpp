/*
 * Answers script questions about an AI player's threat map, what its player can see, and its enemy
 * clumps. Register binds the functions under their script names, and each call then works only on
 * the AI player it is given, since nothing is kept here between calls. Most functions turn a
 * missing threat map, base or squad into a neutral result (0, false, -1 or kNoPosition), so
 * scripts need no check of their own. Clump indices from the search functions are meant for
 * GetClumpPosition, while the two option-taking functions share ReadScanSettings.
 */
#include "game/gamemod/ai/ailuathreat.h"

#include <cmath>

#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/ai/aithreatqueries.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Stands for "no position" where a script gets a plain vector; scripts may compare against these
// exact numbers, so a change here reaches them too.
const Math::Vector3f kNoPosition{-10000.0f, -10000.0f, -10000.0f};

// Null for a null AI player as well as for one without a map, so callers test a single pointer.
const AIThreatMap* MapOf(const AIPlayer* ai)
{
    return ai != nullptr ? ai->GetThreatMap() : nullptr;
}

// The settings of a scan over the defaults of the script functions, read from the options.
AIPlayer::ClumpScanSettings ReadScanSettings(const LuaBinding::StackVarTable& options)
{
    // The defaults must be set before the reads below, because a reader leaves its output alone
    // when the field is missing or of another type. The period is not read here: SetClumpScanData
    // handles it separately.
    AIPlayer::ClumpScanSettings settings;
    settings.threatWeighting = 1.0f;
    settings.importanceWeighting = 1.0f;
    settings.minThreat = 1.0f;
    settings.mustBeSeen = true;
    ReadTableNumberField(options.state, options.index, "threat_weighting",
                         settings.threatWeighting);
    ReadTableNumberField(options.state, options.index, "importance_weighting",
                         settings.importanceWeighting);
    ReadTableNumberField(options.state, options.index, "min_threat", settings.minThreat);
    ReadTableBoolField(options.state, options.index, "must_be_seen", settings.mustBeSeen);
    // A NaN compares false with everything, so it would upset every later score or threshold test.
    // The pointers let one loop check the three fields in place.
    for (float* value :
         {&settings.threatWeighting, &settings.importanceWeighting, &settings.minThreat})
    {
        if (std::isnan(*value))
        {
            throw LuaBinding::Exception("clump scan options must be numbers, not NaN");
        }
    }
    return settings;
}

// The position of a valid AI squad's squad; false without one.
bool SquadPosition(const AISquad* squad, Math::Vector3f& position)
{
    // Three things can be missing: the AI squad (a handle whose squad has gone), its validity, or
    // the game squad behind it. The position is left untouched in each case, so callers must test
    // the result first.
    const Squad* game = squad != nullptr && squad->IsValid() ? squad->GetSquad() : nullptr;
    if (game == nullptr)
    {
        return false;
    }
    position = GetSquadPosition(*game);
    return true;
}

// Needs both the AI player's own statistics, which know the base position, and the map; without
// either the answer is 0, which a script cannot tell from a base under no threat.
float ThreatAtBase(AIPlayer* ai)
{
    AIPlayerStats* own = ai->GetOwnStats();
    const AIThreatMap* map = MapOf(ai);
    return own != nullptr && map != nullptr ? map->GetEnemyThreat(own->GetBasePosition()) : 0.0f;
}

float EnemyThreatAtPos(AIPlayer* ai, Math::Vector3f position)
{
    const AIThreatMap* map = MapOf(ai);
    return map != nullptr ? map->GetEnemyThreat(position) : 0.0f;
}

float AllyThreatAtPos(AIPlayer* ai, Math::Vector3f position)
{
    const AIThreatMap* map = MapOf(ai);
    return map != nullptr ? map->GetAllyThreat(position) : 0.0f;
}

float SumThreatAtPos(AIPlayer* ai, Math::Vector3f position)
{
    const AIThreatMap* map = MapOf(ai);
    return map != nullptr ? map->GetCombinedThreat(position) : 0.0f;
}

float TotalDamageReceived(AIPlayer* ai)
{
    const AIThreatMap* map = MapOf(ai);
    return map != nullptr ? map->GetTotalDamageReceived() : 0.0f;
}

// False without a map, so false does not prove that the position is uncovered.
bool IsFireConePosition(AIPlayer* ai, Math::Vector3f position)
{
    const AIThreatMap* map = MapOf(ai);
    return map != nullptr && map->IsEnemyFireCone(position);
}

bool CanSee(AIPlayer* ai, Math::Vector3f position)
{
    return IsPositionVisibleToPlayer(ai->GetPlayer(), position);
}

// The AI only reads: its questions stay out of the simulation's control log.
bool CanSeeEntity(AIPlayer* ai, const Entity* entity)
{
    // Must stay in scope until the query below has returned; the return expression is evaluated
    // before this object is destroyed.
    const ScopedControlLogDisabler unlogged;
    return IsEntityVisibleToPlayer(ai->GetPlayer(), entity, true, false);
}

bool CanSeeSquad(AIPlayer* ai, const Squad* squad)
{
    const ScopedControlLogDisabler unlogged;
    return IsSquadVisibleToPlayer(ai->GetPlayer(), squad, false, true);
}

// Searches around the squad's current position. A squad without one gives -1, the same answer as
// finding no clump, and the search is then not run at all.
int GetBestClumpIdx(AIPlayer* ai, AISquadArg squad, float radius)
{
    Math::Vector3f position{};
    return SquadPosition(squad.squad, position) ? FindBestClump(ai->GetClumps(), position, radius)
                                                : -1;
}

int GetBestPosClumpIdx(AIPlayer* ai, Math::Vector3f position, float radius)
{
    return FindBestClump(ai->GetClumps(), position, radius);
}

int GetNextBestPosClumpIdx(AIPlayer* ai, Math::Vector3f position, float radius)
{
    return FindNextBestClump(ai->GetClumps(), position, radius);
}

int GetFowBestClumpIdx(AIPlayer* ai, AISquadArg squad, float radius)
{
    Math::Vector3f position{};
    return SquadPosition(squad.squad, position)
               ? FindFowBestClump(ai->GetPlayer(), ai->GetClumps(), position, radius)
               : -1;
}

// Accepts the -1 of the search functions and answers kNoPosition for it. An index is only a place
// in the current list: with 3 clumps, 0 to 2 are valid and 3 gives kNoPosition. Once the list
// changes, a kept index may name another clump or none.
Math::Vector3f GetClumpPosition(AIPlayer* ai, int index)
{
    const AIClumpList& clumps = ai->GetClumps();
    return index >= 0 && static_cast<size_t>(index) < clumps.size()
               ? clumps[static_cast<size_t>(index)].position
               : kNoPosition;
}

LuaBinding::StackVar GetBestArtilleryPosition(AIPlayer* ai, LuaBinding::StackVarTable options)
{
    // These settings serve this one call; the ones stored with the AI player are not changed.
    const AIPlayer::ClumpScanSettings settings = ReadScanSettings(options);
    Math::Vector3f best = kNoPosition;
    if (ScanThreatClumps(*ai, settings, nullptr, &best))
    {
        LuaBinding::ParmTraits<Math::Vector3f>::Push(best, options.state);
    }
    else
    {
        lua_pushnil(options.state);
    }
    // Exactly one value was pushed on either path, so the top of the stack is the result. The
    // index is taken after the push and is absolute, so it stays right if more is pushed later.
    return {options.state, lua_gettop(options.state)};
}

void SetClumpScanData(AIPlayer* ai, LuaBinding::StackVarTable options)
{
    // Everything is read before anything is stored, so an exception over a NaN option leaves the
    // AI player's settings as they were.
    const AIPlayer::ClumpScanSettings read = ReadScanSettings(options);
    AIPlayer::ClumpScanSettings& settings = ai->GetClumpScanSettings();
    // Copied field by field, not as a whole: the local settings hold a default period, which would
    // overwrite the AI player's own. The four fields do return to their defaults when an option is
    // missing, so a script must pass each value it wants kept.
    settings.threatWeighting = read.threatWeighting;
    settings.importanceWeighting = read.importanceWeighting;
    settings.minThreat = read.minThreat;
    settings.mustBeSeen = read.mustBeSeen;
    float period = 0.0f;
    // The bound keeps the cast within int32_t, and a NaN fails the comparison too, so both leave
    // the old period. The cast drops the fraction: 8.9 becomes 8.
    if (ReadTableNumberField(options.state, options.index, "clump_scan_ticks", period) &&
        std::fabs(period) < 2147483648.0f)
    {
        settings.periodTurns = static_cast<int32_t>(period);
    }
}

float ThreatLevelToSquad(AIPlayer* ai, AISquadArg squad, Math::Vector3f position)
{
    return squad.squad != nullptr && squad.squad->IsValid()
               ? GetThreatLevelToSquad(*ai, position, *squad.squad)
               : 0.0f;
}

// The validity test must come first, since the query takes a reference and needs a squad to refer
// to.
bool IsPosThreateningToSquadLua(AIPlayer* ai, AISquadArg squad, Math::Vector3f position)
{
    return squad.squad != nullptr && squad.squad->IsValid() &&
           IsPosThreateningToSquad(*ai, position, *squad.squad);
}
}  // namespace

namespace AILuaThreat
{
void Register(LuaLibrary& library, Velloc& state)
{
    // The lambda is generic, so each function keeps its own type and Bind can derive the argument
    // checks from its parameters. Changing a parameter type, say AISquadArg to AISquad*, therefore
    // changes which script values are accepted.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("AIPlayer_ThreatAtBase", &ThreatAtBase);
    bind("AIPlayer_EnemyThreatAtPos", &EnemyThreatAtPos);
    bind("AIPlayer_AllyThreatAtPos", &AllyThreatAtPos);
    bind("AIPlayer_SumThreatAtPos", &SumThreatAtPos);
    bind("AIPlayer_TotalDamageReceived", &TotalDamageReceived);
    bind("AIPlayer_IsFireConePosition", &IsFireConePosition);
    bind("AIPlayer_CanSee", &CanSee);
    bind("AIPlayer_CanSeeEntity", &CanSeeEntity);
    bind("AIPlayer_CanSeeSquad", &CanSeeSquad);
    bind("AIPlayer_GetBestClumpIdx", &GetBestClumpIdx);
    bind("AIPlayer_GetBestPosClumpIdx", &GetBestPosClumpIdx);
    bind("AIPlayer_GetNextBestPosClumpIdx", &GetNextBestPosClumpIdx);
    bind("AIPlayer_GetFowBestClumpIdx", &GetFowBestClumpIdx);
    bind("AIPlayer_GetClumpPosition", &GetClumpPosition);
    bind("AIPlayer_GetBestArtilleryPosition", &GetBestArtilleryPosition);
    bind("AIPlayer_SetClumpScanData", &SetClumpScanData);
    bind("AISquad_ThreatLevelToSquad", &ThreatLevelToSquad);
    bind("AISquad_IsPosThreateningToSquad", &IsPosThreateningToSquadLua);
}
}  // namespace AILuaThreat
