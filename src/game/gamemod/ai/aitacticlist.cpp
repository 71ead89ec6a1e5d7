// The builder of a squad's tactic list.

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aiabilitytargets.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadassignment.h"
#include "game/gamemod/ai/aitactic.h"
#include "game/gamemod/ai/aitactics.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// A tactic info that lets its tactic run: a priority of 0 or less disables it.
bool Enables(const AITacticInfo& info)
{
    // Since the list is built once, a tactic refused here stays absent from the squad's list, and
    // no later change of task class can enable it.
    return info.priority > 0.0f;
}

// The squad blueprint's abilities, then each member's, each blueprint once.
std::vector<const PropertyBagGroup*> CollectAbilities(const Squad& squad)
{
    // A vector with a linear search keeps the first-seen order, where a set of pointers would
    // order by address. That order carries into the tactic list, because the later sort is stable
    // and leaves equal priorities as they were added.
    std::vector<const PropertyBagGroup*> abilities;
    const auto add = [&abilities](const std::vector<const PropertyBagGroup*>& list)
    {
        for (const PropertyBagGroup* ability : list)
        {
            if (ability != nullptr &&
                std::find(abilities.begin(), abilities.end(), ability) == abilities.end())
            {
                abilities.push_back(ability);
            }
        }
    };
    if (squad.GetBlueprint() != nullptr)
    {
        if (const SquadAbilityExtInfo* own = QuerySquadAbilityExtInfo(*squad.GetBlueprint()))
        {
            add(own->abilities);
        }
    }
    for (const uint32_t id : squad.GetMemberIDs())
    {
        // Members that no longer resolve to an entity, or have no blueprint, are skipped; their
        // abilities can still come in through the squad blueprint or another member.
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
        if (blueprint == nullptr)
        {
            continue;
        }
        if (const AbilityExtInfo* list = Query<AbilityExtInfo>(*blueprint))
        {
            add(list->abilities);
        }
    }
    return abilities;
}

// Turns each collected ability into no, one or two tactics. A plain or targeted ability gives one,
// while a toggled one gives a switch-on tactic and, if its own info allows, a switch-off tactic as
// well.
void AddAbilityTactics(AISquad& owner, const Squad& squad, const AITuningInfo& tuning,
                       std::vector<std::unique_ptr<AITactic>>& tactics)
{
    for (const PropertyBagGroup* ability : CollectAbilities(squad))
    {
        const AbilityBag* bag = QueryAIAbilityBag(ability);
        // An ability that is always on leaves nothing for a tactic to trigger, so it is passed
        // over like one without a bag.
        if (bag == nullptr || bag->activation == AbilityBag::AA_AlwaysOn)
        {
            continue;
        }
        const AITuningInfo::AbilityTacticInfo& info = tuning.GetAbilityTacticInfo(*ability);
        // This test gates both tactics of a toggled ability. With a tacticInfo priority of 0 and a
        // tacticInfoToggleOff priority of 5, the loop moves on here and neither tactic is made.
        if (!Enables(info.tacticInfo))
        {
            continue;
        }
        // Both flags compare the same activation value, so at most one is true. A toggled ability
        // therefore always gets tactics that take no target.
        const bool targeted = bag->activation == AbilityBag::AA_Targeted;
        const bool toggled = bag->activation == AbilityBag::AA_Toggled;
        tactics.push_back(std::make_unique<AIAbilityTactic>(
            owner, ability, toggled ? AIAbilityTactic::AM_ToggleOn : AIAbilityTactic::AM_Plain,
            targeted));
        if (toggled && Enables(info.tacticInfoToggleOff))
        {
            tactics.push_back(std::make_unique<AIAbilityTactic>(
                owner, ability, AIAbilityTactic::AM_ToggleOff, targeted));
        }
    }
}
// The cover type most members' cover extensions hold (the first seen among equal counts);
// false when no member has one.
bool MostCommonCoverType(const Squad& squad, uint32_t& out)
{
    // Entries stand in the order their types were first met, which is what settles ties below.
    std::vector<std::pair<uint32_t, uint32_t>> counts;  // type, members
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        const CoverExt* cover = entity != nullptr ? CoverExt::Of(*entity) : nullptr;
        if (cover == nullptr)
        {
            continue;
        }
        const uint32_t type = cover->GetCoverType();
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [type](const auto& entry) { return entry.first == type; });
        if (found == counts.end())
        {
            counts.emplace_back(type, 1u);
        }
        else
        {
            ++found->second;
        }
    }
    if (counts.empty())
    {
        // `out` is left untouched here, so a caller may read it only after a true result.
        return false;
    }
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
    {
        // The strict comparison keeps the earlier entry on a tie. Member types 2, 5, 5, 2 give the
        // counts (2, 2) and (5, 2), and type 2 is returned.
        best = it->second > best->second ? it : best;
    }
    out = best->first;
    return true;
}

// Every member's blueprint moves.
bool AllMembersMove(const Squad& squad)
{
    // One missing entity or one blueprint without moving info fails the whole squad. A squad with
    // no members passes, as nothing in the loop can refuse it.
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity == nullptr || entity->GetBlueprint() == nullptr ||
            QueryMovingExtInfo(*entity->GetBlueprint()) == nullptr)
        {
            return false;
        }
    }
    return true;
}

// Adds the tactics that depend on what the squad is rather than on its abilities. Cover and
// vehicle exclude each other, because one needs `unpostured` to be false and the other needs it to
// be true.
void AddSquadTactics(AISquad& owner, const Squad& squad, const AITuningInfo& tuning,
                     std::vector<std::unique_ptr<AITactic>>& tactics)
{
    const AITuningInfo::SquadTacticsInfo& info = GetAISquadTactics(owner);
    // These answers are taken once, while the list is built. Conditions that may change later have
    // to be asked again in the tactics' own CanStart.
    const bool mobile = IsSquadMobile(&squad, true);
    const bool capabilityOne = SquadHasDefaultCapabilityOne(&squad);
    const bool unpostured = SquadHasMemberWithoutPostureOrStructure(&squad);
    if (Enables(info.cover) && mobile && !capabilityOne && !unpostured)
    {
        tactics.push_back(std::make_unique<AICoverTactic>(owner));
    }
    if (Enables(info.hold) && squad.GetBlueprint() != nullptr &&
        QuerySquadHoldableExtInfo(*squad.GetBlueprint()) != nullptr)
    {
        uint32_t cover = 0;
        // A match with the tuning's cover type leaves the hold tactic out. A negative tuning value
        // switches the exclusion off, and testing it before the cast keeps -1 from turning into a
        // huge unsigned type. With member types 3, 3, 1 and a tuning value of 3, no hold tactic is
        // added.
        const bool excluded = MostCommonCoverType(squad, cover) &&
                              tuning.holdPreferredCoverType >= 0 &&
                              cover == static_cast<uint32_t>(tuning.holdPreferredCoverType);
        if (!excluded)
        {
            tactics.push_back(std::make_unique<AIHoldTactic>(owner));
        }
    }
    if (Enables(info.vehicle) && mobile && !capabilityOne && unpostured)
    {
        tactics.push_back(std::make_unique<AIVehicleTactic>(owner));
    }
    if (Enables(info.avoid) && AllMembersMove(squad) && !capabilityOne)
    {
        tactics.push_back(std::make_unique<AIAvoidTactic>(owner));
    }
    if (Enables(info.forceAttack))
    {
        tactics.push_back(std::make_unique<AIForceAttackTactic>(owner));
    }
    // Retaliate reads its attacker from this extension's attack memory, so without the extension
    // it would never have a valid target.
    if (Enables(info.retaliate) && GetSquadCombatBehaviourExt(&squad) != nullptr)
    {
        tactics.push_back(std::make_unique<AIRetailateTactic>(owner));
        tactics.push_back(std::make_unique<AIHelpTactic>(owner));
    }
}
}  // namespace

// Without a squad or tuning the result is an empty list, not an error. Ability tactics are added
// before the squad tactics, so at equal priority the stable sort leaves abilities in front and
// they get the first try.
std::vector<std::unique_ptr<AITactic>> BuildTacticList(AISquad& owner)
{
    std::vector<std::unique_ptr<AITactic>> tactics;
    const Squad* squad = owner.GetSquad();
    const AITuningInfo* tuning = GetAITuningInfo();
    if (squad == nullptr || tuning == nullptr)
    {
        return tactics;
    }
    AddAbilityTactics(owner, *squad, *tuning, tactics);
    AddSquadTactics(owner, *squad, *tuning, tactics);
    SortTacticsByPriority(tactics);
    return tactics;
}
