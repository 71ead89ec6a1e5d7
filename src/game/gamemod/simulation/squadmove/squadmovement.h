#pragma once

// Moves a squad across the map in formation. Each tick it sorts the entities it moves into the
// four formation elements, drives one virtual leader for the squad and one per element, works
// out an order per entity (a spot with a speed multiplier and a slop, or the goal itself) and
// sends an entity move to every entity whose order changed beyond its slop. Element leaders may
// leapfrog: one element at a time stops at a cover spot (or on open ground) near its formation
// spot, holds it a while, then rejoins. Timings, chances and radii come from the squad's move
// type; every draw goes through the world's random stream with its own tag.
//
// Sync token: the section "SquadMovement": the squad leader's and the four element leaders'
// tokens, "Entities", "ElementCovers", "EntityOrders", the goal target, "SquadID",
// "LastLeaderID", "PerElementData", "NextElemInLineForCover", "ElemsWithEnts", "Threatened".

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/squadmove/virtualleader.h"

class CRCBlock;
class WorldCommandReadStream;
class WorldCommandWriteStream;
class Entity;
class MoveTypeBag;
class Squad;

class SquadMovement
{
public:
    static constexpr int32_t kElements = 4;
    static constexpr float kMaxFloat = 3.4028235e38f;
    // Draw tags.
    static constexpr uint32_t kTagLeapfrogToCover = 0x53514C46;       // chance to leapfrog
    static constexpr uint32_t kTagLeapfrogToOpenGround = 0x53514C47;  // open-ground stop
    static constexpr uint32_t kTagSoftSelect = 0x534D5343;            // soft selection
    static constexpr uint32_t kTagReleaseOne = 0x534D4343;            // one cover released
    static constexpr uint32_t kTagReleaseAll = 0x534D4353;            // all covers released
    static constexpr uint32_t kTagHoldAtStart = 0x534D5344;           // move-start wait
    static constexpr uint32_t kTagHoldOnCover = 0x534D4354;           // hold time at a cover
    static constexpr uint32_t kTagBetweenLeapfrogs = 0x534D5345;      // wait after a cover
    static constexpr uint32_t kTagJitter = 0x46524D55;                // spot jitter
    // The game event sent when an element leader takes cover.
    static constexpr int32_t kGameEventTookCover = 56;

    struct ElementCover
    {
        std::vector<std::pair<uint32_t, Math::Vector2f>> spotCache;  // ascending ids
        Math::Vector2f leaderSpot{-kMaxFloat, -kMaxFloat};
        CoverSpot coverSpot;
        uint32_t ticksToRelease = 0;
        bool softSelected = false;
        float formationAngle = 0.0f;

        bool HoldsCover() const { return coverSpot.type != CoverSpot::kNoCover; }
    };
    struct EntityOrder
    {
        Math::Vector2f spot{-kMaxFloat, -kMaxFloat};
        float speedMultiplier = -kMaxFloat;
        float moveSlop = -kMaxFloat;
        bool goalOrder = false;
    };
    // What the movement has done, for the match summary.
    struct Counters
    {
        uint32_t ordersIssued = 0;
        uint32_t leapfrogs = 0;
        uint32_t coverSpotsTaken = 0;
    };

    explicit SquadMovement(const Squad& squad);

    // A move starts: every cover released, the move-start waits drawn.
    void Start();
    // One tick; false when no leader is found or the leader's goal order failed to path.
    bool Update();
    // The owning state exits: no entities, no leader, leaders reset, covers released.
    void Clear();
    void GetSyncToken(CRCBlock& block) const;
    // A saved game: the leaders, the entities and their orders, the covers, the timers and the
    // counters (the move type bag is the owner's to set again).
    void SaveTo(WorldCommandWriteStream& stream) const;
    void LoadFrom(WorldCommandReadStream& stream);

    // Written by the owner
    void SetGoalTarget(const Target& target) { m_goalTarget = target; }
    const Target& GetGoalTarget() const { return m_goalTarget; }
    // The entities under squad movement, in the order they were added.
    const std::vector<uint32_t>& GetEntities() const { return m_entities; }
    void AddEntity(uint32_t entityID);
    void RemoveEntity(uint32_t entityID);
    // The move type the squad's move type extension gives (the tuning's default move type until
    // that extension keeps a stack); null: no leapfrogging and every timer drawn as 0.
    void SetMoveTypeBag(const MoveTypeBag* bag) { m_moveTypeBag = bag; }
    const MoveTypeBag* GetMoveTypeBag() const { return m_moveTypeBag; }

    // Queries
    const Entity* GetLastLeader() const;
    const VirtualLeader& GetSquadLeader() const { return m_squadLeader; }
    const VirtualLeader& GetElementLeader(int32_t element) const;
    const ElementCover& GetElementCover(int32_t element) const;
    // This tick's order of the entity, null when it has none.
    const EntityOrder* FindOrder(uint32_t entityID) const;
    bool IsThreatened() const { return m_threatened; }
    uint32_t GetElementsWithEntities() const { return m_elemsWithEnts; }
    int32_t GetDisableMovementTime(int32_t element) const;
    int32_t GetNextElementInLineForCover() const { return m_nextElemInLineForCover; }
    const Counters& GetCounters() const { return m_counters; }
    // The counters of every squad movement of the process, for the match summary.
    static const Counters& GetTotals();
    // A new match counts from 0.
    static void ResetTotals();

private:
    using Group = std::vector<const Entity*>;

    void ReleaseElementCover(int32_t element, uint32_t tag);
    void ReleaseAllCovers();
    void StartHoldTimers();
    void GroupEntitiesByElement();
    void TickCoverTimers();
    void TickLeapfrogDisable();
    void DriveSquadLeader();
    void DriveElementLeaders();
    void ComputeEntityOrders();
    EntityOrder ComputeElementLeaderOrder(int32_t element, const Entity& leader,
                                          const Math::Vector2f& offset, float slop, float angle);
    EntityOrder ComputeFormationOrder(int32_t element, const Entity& entity,
                                      const VirtualLeader& leader, float angle,
                                      const Math::Vector2f& offset, float slop);
    float ComputeSpeedMultiplier(const Math::Vector2f& spot, const Entity& entity,
                                 const Math::Vector2f& formationPoint) const;
    bool ShouldLeapfrogToCover(const Entity& leader, const Math::Vector2f& goal);
    bool ShouldLeapfrogToOpenGround(const Math::Vector2f& goal, const Entity& leader);
    bool ShouldSoftSelectCover();
    CoverSpot FindCoverForElement(const Math::Vector2f& spot, const Entity& leader,
                                  const Math::Vector2f& goal);
    bool IssueEntityOrders();
    bool NeedsReorder(const Entity& entity, const EntityOrder& order) const;
    // What becomes of the leader's goal order.
    enum GoalOrderStatus : int32_t
    {
        GOS_CannotReach = 0,  // its move found no path to the goal
        GOS_Reissue = 1,      // it is not moving to the goal as ordered
        GOS_Moving = 2,       // it is on its way
    };
    GoalOrderStatus GetGoalOrderStatus(const Entity& leader) const;
    void OrderEntityMove(const Entity& entity, const Target& target, float speedMultiplier,
                         int32_t highwaySize);
    void InsertOrder(uint32_t entityID, const EntityOrder& order);
    bool ChanceTest(float chance, uint32_t tag) const;
    uint32_t RandomTicksInRange(int32_t min, int32_t max, uint32_t tag) const;
    Math::Vector2f JitterSpot(const Math::Vector2f& spot) const;
    Math::Vector2f GoalPosition2D() const;
    int32_t CountElementsHoldingCover() const;

    const Squad* m_squad;
    const MoveTypeBag* m_moveTypeBag = nullptr;
    VirtualLeader m_squadLeader;
    std::array<VirtualLeader, kElements> m_elementLeaders;
    std::vector<uint32_t> m_entities;
    std::array<ElementCover, kElements> m_elementCovers;
    std::vector<std::pair<uint32_t, EntityOrder>> m_entityOrders;  // ascending ids
    Target m_goalTarget;
    uint32_t m_lastLeaderID = 0;
    std::array<int32_t, kElements> m_disableMovementTime{};
    std::array<int32_t, kElements> m_disableLeapfrogTime{};
    std::array<Math::Vector2f, kElements> m_lastCoverSearchSpot;
    int32_t m_nextElemInLineForCover = 0;
    uint32_t m_elemsWithEnts = 0;
    bool m_threatened = false;
    // Scratch of one tick: the element groups, leaders first.
    std::array<Group, kElements> m_groups;
    Counters m_counters;
};

// The squad counts as threatened: it has close enemies, or it was attacked within the last
// three seconds.
bool IsSquadThreatened(const Squad& squad);
// Each slot in turn takes the nearest remaining entity (the lower id on a tie): the entities of
// `group` after its first, reordered so that entity k + 1 stands nearest spot k. Spots are world
// points; surplus entities keep their order at the end.
void AssignElementFormationSlots(std::vector<const Entity*>& group,
                                 const std::vector<Math::Vector2f>& spots);
// The first `count` spot offsets of the element in the squad formation, in formation space (+y
// forward, +x right): the anchor first, the rest relative to it (SquadFormationExt's element
// offsets; valid until the next call).
std::span<const Math::Vector2f> GetElementOffsets(const Squad& squad, int32_t element,
                                                  size_t count);
