/*
 * Turns the AI's combat ratings into plain numbers for scripts. The squad blueprint functions work
 * from the blueprint alone or with a player, while the functions that take a player's record reach
 * it through StatsOf and answer 0 when there is none. Team ratings are summed afresh by
 * AddTeamCombatRatings on each call, and the two purchase functions alter a local copy of the
 * player's rating to see how the fight outcome moves. Register exposes the functions under their
 * script names.
 */
#include "game/gamemod/ai/ailuaratings.h"

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/production/spawnproductionitem.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// These two values are the population kinds a script passes to GetPop, so they are part of the
// script interface.
constexpr int32_t kPersonnel = 0;
constexpr int32_t kVehicle = 1;

// Null when there are no shared statistics yet, when the player is null or when no record is
// found, so each caller has to test the result.
const AIPlayerStats* StatsOf(const Player* player)
{
    const AISharedStatistics* shared = AISharedStatistics::Get();
    return shared != nullptr && player != nullptr ? shared->FindPlayerStats(player->GetID())
                                                  : nullptr;
}

// Guards an index that comes from a script: an armour type past the end of the vector reads as 0
// instead of reaching outside it.
float ValueAt(const AIClassRating::Vector& vector, unsigned index)
{
    return index < vector.size() ? vector[index] : 0.0f;
}

// Squad blueprints

ResourceAmount GetCost(const Player* player, const PropertyBagGroup* squad)
{
    return GetSquadLoadoutCost(squad, nullptr, player);
}

// The player is part of the script signature but plays no role. A kind other than personnel or
// vehicle gives 0.
float GetPop(const Player*, const PropertyBagGroup* squad, unsigned long kind)
{
    PopulationPair population;
    GetSquadPopulation(population, squad, nullptr);
    return kind == kPersonnel ? static_cast<float>(population.personnel)
           : kind == kVehicle ? static_cast<float>(population.vehicle)
                              : 0.0f;
}

long GetBuildTicks(const Player* player, const PropertyBagGroup* squad)
{
    return GetSquadBuildTime(player, squad);
}

unsigned GetClass(const PropertyBagGroup* squad)
{
    return GetPrimaryArmourType(*squad);
}

// Indexes durability directly rather than through ValueAt, so it relies on GetPrimaryArmourType
// giving an index inside the vector.
float GetPrimaryClassRating(const PropertyBagGroup* squad)
{
    return AIClassRating::FromSquadBlueprint(*squad).durability[GetPrimaryArmourType(*squad)];
}

float GetClassRating(const PropertyBagGroup* squad, unsigned armourType)
{
    return ValueAt(AIClassRating::FromSquadBlueprint(*squad).durability, armourType);
}

float GetAntiClassRating(const PropertyBagGroup* squad, unsigned armourType)
{
    return ValueAt(AIClassRating::FromSquadBlueprint(*squad).rangedDamage, armourType);
}

// Players' sums: the total, current-squad and history (kill credit) ratings

using RatingOf = const AIClassRating& (AIPlayerStats::*)() const;

// The rating getter is a template argument, so each instantiation is an ordinary function of one
// player that Register can bind without carrying extra state.
template <RatingOf rating>
float ClassRatingSum(const Player* player)
{
    const AIPlayerStats* stats = StatsOf(player);
    return stats != nullptr ? (stats->*rating)().Total() : 0.0f;
}

// Counterpart of ClassRatingSum for the same three getters, summing ranged damage instead of
// taking Total.
template <RatingOf rating>
float AntiClassRatingSum(const Player* player)
{
    const AIPlayerStats* stats = StatsOf(player);
    return stats != nullptr ? (stats->*rating)().GetTotalRangedDamage() : 0.0f;
}

// Comparisons: the fight outcome, or the fight time ratio ("as a percentage")

using Compare = float (*)(const AIClassRating&, const AIClassRating&);

// Both players need a record. With only one, the result is 0 rather than a comparison against an
// empty rating.
template <Compare compare>
float ComparePlayers(const Player* a, const Player* b)
{
    const AIPlayerStats* first = StatsOf(a);
    const AIPlayerStats* second = StatsOf(b);
    return first != nullptr && second != nullptr
               ? compare(first->GetSquadRating(), second->GetSquadRating())
               : 0.0f;
}

// Unlike ComparePlayers this has no early answer: a team without any recorded player goes into the
// comparison as a default-built rating.
template <Compare compare>
float CompareTeams(int teamA, int teamB)
{
    AIClassRating a;
    AIClassRating b;
    AddTeamCombatRatings(teamA, a);
    AddTeamCombatRatings(teamB, b);
    return compare(a, b);
}

// What buying changes against an enemy team

float EvaluateSquadPurchase(const PropertyBagGroup* squad, const Player* player, int enemyTeam)
{
    const AIPlayerStats* stats = StatsOf(player);
    if (stats == nullptr)
    {
        // With no record the answer is 0, which the floor at the end rules out for a normal
        // evaluation, so a caller can tell the two apart.
        return 0.0f;
    }
    AIClassRating enemy;
    AddTeamCombatRatings(enemyTeam, enemy);
    // A copy, because the getter returns a reference to the shared record and the Add below must
    // not change it.
    AIClassRating mine = stats->GetSquadRating();
    const float before = GetCombatOutcome(mine, enemy);
    const AIClassRating bought = AIClassRating::FromSquadBlueprint(*squad);
    mine.Add(bought);
    const float after = GetCombatOutcome(mine, enemy);
    // The gain in outcome plus a small bonus for the squad's own strength. If the outcome goes
    // from 2 to 5 and the squad has 40 ranged damage and a total of 50, the value is 3 + 40 * 50 *
    // 0.001 = 5. With a drop of 4 instead, -4 + 2 = -2 is raised to 1.
    const float value = (after - before) + bought.GetTotalRangedDamage() * bought.Total() * 0.001f;
    // Never below 1: a purchase is always worth something to the caller's ranking.
    return value > 1.0f ? value : 1.0f;
}

// Measures the change in fight outcome when one squad's wargear gains the upgrade. There is no
// floor as in EvaluateSquadPurchase, so the result can be negative.
float EvaluateSquadUpgradePurchase(AISquadArg aiSquad, OptionalBlueprint upgrade,
                                   const Player* player, int enemyTeam)
{
    const AIPlayerStats* stats = StatsOf(player);
    const Squad* squad =
        aiSquad.squad != nullptr && aiSquad.squad->IsValid() ? aiSquad.squad->GetSquad() : nullptr;
    if (stats == nullptr || squad == nullptr || squad->GetBlueprint() == nullptr)
    {
        return 0.0f;
    }
    const PropertyBagGroup& blueprint = *squad->GetBlueprint();
    AIClassRating enemy;
    AddTeamCombatRatings(enemyTeam, enemy);
    AIClassRating mine = stats->GetSquadRating();
    // Takes the squad's present contribution out of the player's sum, so that the wargear-based
    // rating added below does not count it twice.
    mine.Subtract(ComputeSquadClassRating(*squad));
    std::vector<const PropertyBagGroup*> wargear;
    if (const SquadWargearExt* carried = QuerySquadWargearExt(squad))
    {
        for (const SquadWargearExt::Record& record : carried->GetRecords())
        {
            wargear.push_back(record.wargear);
        }
    }
    // The baseline is rated by the same function as the upgraded state. Using the squad's rating
    // from ComputeSquadClassRating instead would mix any difference between the two methods into
    // the upgrade's value.
    const AIClassRating now = ComputeWargearClassRating(blueprint, wargear, nullptr);
    mine.Add(now);
    const float before = GetCombatOutcome(mine, enemy);
    mine.Subtract(now);
    // Only the last argument differs from the baseline call, so a null upgrade repeats that call
    // and the outcome should barely move.
    mine.Add(ComputeWargearClassRating(blueprint, wargear, upgrade.blueprint));
    return GetCombatOutcome(mine, enemy) - before;
}
}  // namespace

// Adds to whatever the rating already holds and never clears it, so callers wanting the team's own
// sum pass a fresh object. Without a world the rating stays as it was.
void AddTeamCombatRatings(int32_t team, AIClassRating& rating)
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return;
    }
    const ModAlliance& alliance = world->GetAlliance();
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        const Player* player = world->GetPlayerAt(i);
        // The null test keeps GetID from being called on an empty slot. Such a slot adds nothing
        // even when the neutral team is asked for, since StatsOf gives null for it.
        const ModAlliance::TeamID playerTeam =
            player != nullptr ? alliance.GetGameTeamID(player->GetID()) : ModAlliance::TEAM_NEUTRAL;
        const AIPlayerStats* stats = StatsOf(player);
        if (playerTeam == team && stats != nullptr)
        {
            rating.Add(stats->GetSquadRating());
        }
    }
}

namespace AILuaRatings
{
void Register(LuaLibrary& library, Velloc& state)
{
    // A generic lambda, because each function pointer has its own type and LuaBinding::Bind needs
    // that type to convert arguments and result.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("SquadStats_GetCost", &GetCost);
    bind("SquadStats_GetPop", &GetPop);
    bind("SquadStats_GetBuildTicks", &GetBuildTicks);
    bind("SquadStats_GetClass", &GetClass);
    bind("SquadStats_GetPrimaryClassRating", &GetPrimaryClassRating);
    bind("SquadStats_GetClassRating", &GetClassRating);
    bind("SquadStats_GetAntiClassRating", &GetAntiClassRating);
    // The sums differ by getter: the plain Total names read GetTotalRating, the TotalSquad names
    // GetSquadRating and the TotalHistory names GetKillRating.
    bind("PlayerStats_GetTotalClassRatingSum", &ClassRatingSum<&AIPlayerStats::GetTotalRating>);
    bind("PlayerStats_GetTotalAntiClassRatingSum",
         &AntiClassRatingSum<&AIPlayerStats::GetTotalRating>);
    bind("PlayerStats_GetTotalSquadClassRatingSum",
         &ClassRatingSum<&AIPlayerStats::GetSquadRating>);
    bind("PlayerStats_GetTotalSquadAntiClassRatingSum",
         &AntiClassRatingSum<&AIPlayerStats::GetSquadRating>);
    bind("PlayerStats_GetTotalHistoryClassRatingSum",
         &ClassRatingSum<&AIPlayerStats::GetKillRating>);
    bind("PlayerStats_GetTotalHistoryAntiClassRatingSum",
         &AntiClassRatingSum<&AIPlayerStats::GetKillRating>);
    bind("PlayerStats_ComparePlayerCombatRatingDiff", &ComparePlayers<&GetCombatOutcome>);
    bind("PlayerStats_ComparePlayerCombatRatingPercentageDiff", &ComparePlayers<&GetCombatRatio>);
    bind("PlayerStats_CompareTeamCombatRatingDiff", &CompareTeams<&GetCombatOutcome>);
    bind("PlayerStats_CompareTeamCombatRatingPercentageDiff", &CompareTeams<&GetCombatRatio>);
    bind("PlayerStats_EvaluateSquadPurchaseCombatRatingDiff", &EvaluateSquadPurchase);
    bind("PlayerStats_EvaluateSquadUpgradePurchaseCombatRatingDiff", &EvaluateSquadUpgradePurchase);
}
}  // namespace AILuaRatings
