#pragma once

// Squad parallel sub-state: places the members on spots at the destination. A squad with a
// formation bag takes the spots of its formation, element by element, turned to the heading,
// with the cover search radius (formationplacement.h). Without one the spots are fixed: the
// leader (the first member) stands on the destination; the others stand on a ring around the
// destination, radius 1 + 0.5 per member, the first of them straight ahead along the heading
// and the rest counter-clockwise at equal angles, in member order. When the leader is ignored,
// the squad's leader (FindLeaderEntityInGroup) is never taken. A member without a spot (one that
// came after the layout) is sent to the destination point itself. A member is held while it walks,
// and until it stands within 0.25 of its spot; a member whose move to its spot (with the same
// arrival distance) ended short is let go, unless continuous updates send it again when it stopped
// farther off than the arrival distance; a member whose last order was the previous movement's and
// failed for want of a path is not taken. Each tick every held member that is not already on its
// way to its spot is ordered there (the arrival distance, the speed multiplier when above 0, the
// final facing towards the facing point, the squad-path flag), except members whose decision delay
// runs and members with a deployed weapon, whose set-up weapons are told to tear down instead.
//
// A destination that is an entity or a squad is followed: once it stands more than 2 units from
// the point the spots were laid around, they are laid out again there and every member is
// ordered anew; a destination whose object is gone stays where it was last seen, as a plain
// position.
//
// With the preserve-spots mode on, a member keeps the spot it was given first while the spots
// are refreshed. The facing point is kept for the facing sub-state.
//
// When the spots are laid out with "TicksToConAtts" above 0, the heading first turns towards
// the squad's attackers remembered within that many ticks, or its close enemies when it
// remembers none (TurnHeadingToAttackers). "Search Cover for Leader" lets the squad leader
// take a cover spot too.
//
// The state observes the members it laid out (through their element extensions): one that is
// destroyed, killed or despawned is forgotten and asks for a new layout, and so does a change of
// a member's element. Such a layout waits while recalculation is not allowed and runs on the
// first update that finds it allowed; a new destination always lays out at once.
//
// Sync token: section "DestinationFormationState": the base's, "Observed Ent IDs" (section,
// "ID" each), "Spot Map" (section, "ID", "X", "Y" per spot by id), "Start Ent IDs" (section,
// "ID" per member a layout takes), "Prev Move" (section: the target and "Prev AP"), "Dest",
// "Heading", "TicksToConAtts", "AP", "MoveType", "Need Recalc", "Recalc Allowed", "Done
// Recalc", "Obey Delay", "Ign Ldr", "Ign Setup", "Opt Dir Tgt" (the facing point, x and z),
// "Opt Dir Tgt En", "Search Cover for Leader", "CovSrchRad", "SpeeMult", "ContinuousUpdates",
// "PreserveFormations".

#include <cstdint>
#include <vector>

#include "engine/corvane/entity/ientityobserver.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class PropertyBagGroup;
class StateMove;
class Squad;

// Turns `heading` to the unit ground direction from the destination (x, z) to the mean position
// of the entities that attacked the squad within `ticks` ticks, or of its close enemies when it
// remembers none. False, and the heading unchanged, when there are none or the mean is the
// destination.
bool TurnHeadingToAttackers(int32_t ticks, const Squad& squad, Math::Vector2f& heading, float x,
                            float z);

class DestinationFormationState : public SquadParallelState, public IEntityObserver
{
public:
    static constexpr float kSpotTolerance = 0.25f;
    // The flags whose change makes an observed member be forgotten: spawned and alive.
    static constexpr uint32_t kForgetFlags = 0x18;

    explicit DestinationFormationState(const Squad& squad);
    ~DestinationFormationState() override;
    DestinationFormationState(const DestinationFormationState&) = delete;
    DestinationFormationState& operator=(const DestinationFormationState&) = delete;

    // The destination and its set-up; computes the spots for the squad's members now. The
    // heading is normalised; one shorter than 1e-3 faces along +z.
    // The formation whose spots the members take (a formation blueprint); null: the squad's
    // current one. Set before Configure, which lays the spots out.
    void SetFormation(const PropertyBagGroup* formation) { m_formation = formation; }
    const PropertyBagGroup* GetFormationGroup() const { return m_formation; }
    void Configure(const Target& destination, const Math::Vector2f& heading, bool ignoreLeader,
                   uint32_t ticksToConsiderAttackers, bool searchCoverForLeader,
                   float coverSearchRadius);
    // The optional facing point and the direction from the destination towards it.
    void SetFacing(const Math::Vector3f& point, const Math::Vector3f& direction);
    void SetPreserveSpots(bool preserve) { m_preserveSpots = preserve; }
    bool GetPreserveSpots() const { return m_preserveSpots; }
    // Computes the spots again for the squad's members (kept spots stay with preserve-spots).
    void RefreshSpots();
    // The stand-in placement of `count` members around `centre` facing `heading` (a ground
    // direction, x and z), in member order: the first on the centre, the rest on the ring. It
    // replaces what `spots` held.
    static void LayOutSpots(size_t count, const Math::Vector2f& centre,
                            const Math::Vector2f& heading, std::vector<Math::Vector2f>& spots);

    const Target& GetDestination() const { return m_destination; }
    const Math::Vector2f& GetHeading() const { return m_heading; }
    uint32_t GetTicksToConsiderAttackers() const { return m_ticksToConsiderAttackers; }
    bool GetSearchCoverForLeader() const { return m_searchCoverForLeader; }
    float GetCoverSearchRadius() const { return m_coverSearchRadius; }
    bool GetIgnoreLeader() const { return m_ignoreLeader; }
    // The squad's move type (the pathfinding tuning's default at construction): carried and
    // synced, not used by the state itself.
    uint32_t GetMoveType() const { return m_moveType; }
    // The point the spots are laid around.
    const Math::Vector2f& GetDestinationPoint() const { return m_destinationPoint; }
    // The spot of the member; the destination for a member without one (it is never claimed).
    Math::Vector3f GetSpot(uint32_t entityID) const;

    // The orders to the spots: their arrival distance (0 by default) and speed multiplier (used
    // only above 0; -1 by default).
    void SetArrivalDistance(float distance) { m_arrivalDistance = distance; }
    float GetArrivalDistance() const { return m_arrivalDistance; }
    void SetSpeedMult(float multiplier) { m_speedMult = multiplier; }
    float GetSpeedMult() const { return m_speedMult; }
    // Members whose posture decision delay runs are left alone that tick (on by default).
    void SetObeyDelay(bool obey) { m_obeyDelay = obey; }
    // A member that stopped short of its spot by more than the arrival distance is sent again.
    void SetContinuousUpdates(bool continuous) { m_continuousUpdates = continuous; }
    // Members with a deployed weapon are never taken.
    void SetIgnoreSetup(bool ignore) { m_ignoreSetup = ignore; }
    // The order the movement before this one gave (the squad's move target, arrival distance):
    // a member whose last order was that one and failed to find a path is not taken.
    void SetPreviousMove(const Target& target, float arrivalDistance)
    {
        m_prevMove = target;
        m_prevArrival = arrivalDistance;
    }
    // Recalculation asked for by the observed members runs only while allowed (on by default).
    void SetRecalcAllowed(bool allowed) { m_recalcAllowed = allowed; }
    bool GetRecalcAllowed() const { return m_recalcAllowed; }
    bool GetNeedRecalc() const { return m_needRecalc; }
    bool GetDoneRecalc() const { return m_doneRecalc; }
    // The observed members' ids, ascending.
    std::vector<uint32_t> GetObservedIDs() const;

    // IEntityObserver
    void EntityDestroy(Entity& entity) override;
    void EntityFlagChange(Entity& entity, uint32_t changedFlags) override;
    void EntityElementChange(Entity& entity, int32_t oldElement) override;

    // Members were assigned to it this tick or the one before.
    bool HasEntitiesToFace() const
    {
        return !GetCurrentGroup().empty() || !GetPreviousGroup().empty();
    }

    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    static constexpr uint32_t kNoFormation = 0xFFFFFFFF;
    // The members' spots in member order, in place of what `spots` held: the squad formation's
    // element-anchored placement (formationplacement.h), or the stand-in ring for a squad
    // without a formation bag.
    void LayOutFormationSpots(const std::vector<uint32_t>& members,
                              std::vector<Math::Vector2f>& spots) const;

    struct Spot
    {
        static constexpr size_t kWireSize = 12;
        uint32_t entityID = 0;
        Math::Vector2f position;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.entityID, self.position);
        }
    };

    // The position target at the member's spot.
    Target GetSpotTarget(uint32_t entityID) const;
    // The member's move runs to (or ended at) this spot with the arrival distance, not stale.
    bool IsOnItsWay(const StateMove* move, const Target& spot) const;
    // Orders the member to its spot unless it is on its way there.
    void OrderToSpot(const Entity& member) const;
    // Observes exactly these entities (ascending ids; those without an element extension
    // cannot be observed and are left out).
    void Observe(const std::vector<Entity*>& entities);
    void StopObserving();
    void Forget(Entity& entity);
    // Follows a moving entity or squad destination (more than 2 units: new spots, new orders);
    // true when it laid the spots out again.
    bool TrackTarget();
    const Spot* FindSpot(uint32_t id) const;

    const Squad& m_squad;
    Target m_destination;
    Math::Vector2f m_destinationPoint{0.0f, 0.0f};
    Math::Vector2f m_heading{0.0f, 1.0f};
    bool m_ignoreLeader = false;
    uint32_t m_ticksToConsiderAttackers = 0;
    bool m_searchCoverForLeader = false;
    float m_coverSearchRadius = 0.0f;
    bool m_hasFacing = false;
    Math::Vector3f m_facingPoint{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_facingDirection{0.0f, 0.0f, 0.0f};
    bool m_preserveSpots = false;
    const PropertyBagGroup* m_formation = nullptr;
    std::vector<Spot> m_spots;        // in member order
    std::vector<Entity*> m_observed;  // ascending ids; each observed until forgotten
    float m_arrivalDistance = 0.0f;
    float m_speedMult = -1.0f;
    bool m_obeyDelay = true;
    bool m_continuousUpdates = false;
    bool m_ignoreSetup = false;
    Target m_prevMove;
    float m_prevArrival = 0.0f;
    bool m_needRecalc = false;
    bool m_recalcAllowed = true;
    bool m_doneRecalc = false;
    uint32_t m_moveType;
};
