#pragma once

// The computer player's view of its own army: an AI squad for every squad of its player, kept
// in step with the statistics each thinking turn, the squads free for combat (strongest first)
// and the idle squads that are already fighting, for which the task walk starts combat tasks.
//
// It also keeps the places the scripts want to fight for: a list of defend targets and a list
// of attack targets (military points with an importance), filled, sorted and capped by the
// scripts every turn, with the entries the cap cut off kept aside per kind. From the lists and
// the free squads it suggests which squad should go where (a greedy hand-out from the most
// important target down, see aisquadassignment.h), and it counts the combat tasks engaged at
// each military point.
//
// Every record it refers to is held through a handle (AIObjectRef): a target or an engagement
// whose point is gone reads as having no point and is never followed.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/ai/aiobject.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"

class AIPlayer;
class AIPlayerStats;
class CommandProxy;
class Player;
class PropertyBagGroup;

// An entry of a target list: a military point and what it is worth to the scripts.
struct MilitaryTarget
{
    MilitaryTarget() = default;
    MilitaryTarget(AIStatsMilitaryPoint* target, float targetImportance)
        : point(target), importance(targetImportance)
    {
    }
    // Null once the point is gone.
    AIStatsMilitaryPoint* GetPoint() const { return point.Get(); }

    AIObjectRef<AIStatsMilitaryPoint> point;
    float importance = 0.0f;
};

// How many combat tasks are engaged at a military point, and since when.
struct MilitaryEngagement
{
    AIStatsMilitaryPoint* GetPoint() const { return point.Get(); }

    AIObjectRef<AIStatsMilitaryPoint> point;
    uint32_t firstTick = 0;  // world tick of the first engagement
    int32_t count = 0;
};

class AISquadRegistry
{
public:
    // The target kinds (the scripts' MTARGET_*); kNoTarget stands for neither.
    enum TargetKind : uint32_t
    {
        MTARGET_Defend = 0,
        MTARGET_Attack = 1,
        kNoTarget = 2,
    };
    static constexpr size_t kTargetKinds = 2;
    // A suggestion serves only targets of at least this importance.
    static constexpr float kMinSuggestImportance = 10.0f;

    AISquadRegistry(AIPlayer* host, CommandProxy* proxy);
    AISquadRegistry(const AISquadRegistry&) = delete;
    AISquadRegistry& operator=(const AISquadRegistry&) = delete;
    virtual ~AISquadRegistry();

    // The per-turn step: an AI squad made for every valid statistics squad of `own` (the host
    // player's record) that has none, the squads purged, each valid one updated, the
    // candidates for combat rebuilt (the others lose their military target) and ordered by
    // their tuning's attack and defend priorities, largest first (equal sums keep registry
    // order), and the engagements whose count fell to 0 dropped.
    void Update(const AIPlayerStats& own);

    // Valid squads of the available list that are combatants (no rating needed) and fought
    // recently, kept in the list until the next call; those eligible for a new task are
    // answered (the task walk gives them combat tasks).
    std::vector<AISquad*> StartIdleCombatTasks();

    // The AI squad of a squad id, null when none.
    AISquad* FindBySquadID(uint32_t squadID) const { return m_squads.FindById(squadID); }
    AIManager<AISquad>& GetSquads() { return m_squads; }
    const AIManager<AISquad>& GetSquads() const { return m_squads; }
    // The squads free for military targets this turn, strongest first.
    const std::vector<AISquad*>& GetCandidates() const { return m_candidates; }
    std::vector<AISquad*>& GetCandidates() { return m_candidates; }
    const std::vector<AISquad*>& GetIdleCombatSquads() const { return m_idleCombat; }

    // Counts over the squads: combatants with a rating; among them those that only attack
    // (attack priority above 0, defend priority not) and those that only defend; squads with
    // an unconscious member.
    size_t GetCombatantCount() const;
    size_t GetAttackOnlyCount() const;
    size_t GetDefendOnlyCount() const;
    size_t GetUnconsciousCount() const;
    // The first squad with an unconscious member (of that blueprint, and valid); null when none.
    AISquad* FindUnconsciousSquad() const;
    AISquad* FindUnconsciousSquadByBlueprint(const PropertyBagGroup& blueprint) const;

    // Target lists. `kind` must be MTARGET_Defend or MTARGET_Attack (the scripts check it).
    // A null point is not added; a NaN importance counts 0.
    void AddTarget(uint32_t kind, AIStatsMilitaryPoint* point, float importance);
    size_t GetTargetCount(uint32_t kind) const { return m_targets[kind].size(); }
    // The point of an entry; null out of range or once the point is gone.
    AIStatsMilitaryPoint* GetTargetAt(uint32_t kind, size_t index) const;
    const std::vector<MilitaryTarget>& GetTargets(uint32_t kind) const { return m_targets[kind]; }
    const std::vector<MilitaryTarget>& GetOverflow(uint32_t kind) const { return m_overflow[kind]; }
    // Empties the list and what its last cap cut off.
    void ClearTargets(uint32_t kind);
    // How many entries of the kind a sort and cap keeps, from the host's difficulty, its
    // target counts and the combatants.
    size_t GetTargetCap(uint32_t kind) const;
    // Sorts the list by importance, largest first (equal importances keep their order); the
    // entries beyond the cap go, in that order, to the front of the kind's overflow.
    void SortAndCapTargets(uint32_t kind);
    // The first entry of the list, else of its overflow, whose point is alive and stands for
    // the same entity as `point`; null for kNoTarget and for a null or invalid point.
    const MilitaryTarget* FindTargetForPoint(uint32_t kind,
                                             const AIStatsMilitaryPoint* point) const;
    // The valid point nearest to `position` among the defend targets and those overflow defend
    // targets that are reinforcement structures; null when none (an earlier entry wins a tie).
    AIStatsMilitaryPoint* FindNearestDefendTarget(const Math::Vector3f& position) const;
    // The same over the defend targets of both lists that are reinforcement structures.
    AIStatsMilitaryPoint* FindNearestReinforceTarget(const Math::Vector3f& position) const;
    // A structure with a spawner where its owner's side can reinforce.
    static bool IsReinforcementPoint(const AIStatsMilitaryPoint& point);
    // A structure with a spawner where the player's side can reinforce.
    static bool IsReinforcementPointFor(const AIStatsMilitaryPoint& point, const Player* player);

    // Hands the candidates out to the targets (aisquadassignment.h): the lists merged by
    // importance (a defend target first on equal importance; none when the host's attack
    // share is 0 or below, no defend target at 1 or above) down to kMinSuggestImportance; each
    // target gets candidates until they measure up to the forces at the point.
    void SuggestSquadTargets();
    // The forces the AI expects at the point: the enemy rating of its threat-map cell, and a
    // rating holding only the cell's recent deaths as ranged damage. (Virtual so that a test
    // can stand in for the threat map.)
    virtual void GetRatingsAtMilitaryPoint(const AIStatsMilitaryPoint& point,
                                           AIClassRating& requirement,
                                           AIClassRating& extraRequirement) const;

    // Engagements (kept by the combat tasks): one more / one fewer task at the point (the
    // first records the world's tick); an entry at 0 goes at the next Update.
    void AddEngagement(AIStatsMilitaryPoint* point);
    void ReleaseEngagement(const AIStatsMilitaryPoint* point);
    // An entry for the point exists and was made at least `ticks` ticks ago.
    bool IsEngagedFor(const AIStatsMilitaryPoint* point, uint32_t ticks) const;
    const std::vector<MilitaryEngagement>& GetEngagements() const { return m_engagements; }

    // The scenario's view of the squads (aiinterface): the squads no scenario script locked,
    // in registry order; and the walk over a list of them: the id of the squad after the one
    // of `squadID` (the last wraps to the first); the first squad's id when no squad of the
    // registry has that id; kNoSquadID for an empty list or a squad of the registry that the
    // list lacks.
    static constexpr uint32_t kNoSquadID = 10000;
    std::vector<AISquad*> GetUnlockedSquads() const;
    uint32_t GetNextSquadID(const std::vector<AISquad*>& list, uint32_t squadID) const;

private:
    MilitaryEngagement* FindEngagement(const AIStatsMilitaryPoint* point);
    const MilitaryEngagement* FindEngagement(const AIStatsMilitaryPoint* point) const;
    // The nearest valid point of the two lists, each entry passing its filter.
    template <typename ListFilter, typename OverflowFilter>
    AIStatsMilitaryPoint* FindNearest(const Math::Vector3f& position, ListFilter listFilter,
                                      OverflowFilter overflowFilter) const;

    AIPlayer* m_host;
    CommandProxy* m_proxy;
    AIManager<AISquad> m_squads;
    std::array<std::vector<MilitaryTarget>, kTargetKinds> m_targets;
    std::array<std::vector<MilitaryTarget>, kTargetKinds> m_overflow;
    std::vector<MilitaryEngagement> m_engagements;
    std::vector<AISquad*> m_candidates;
    // The candidates with their priorities, for ordering them.
    std::vector<std::pair<float, AISquad*>> m_ranked;
    std::vector<AISquad*> m_idleCombat;
};
