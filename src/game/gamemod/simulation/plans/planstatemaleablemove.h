#pragma once

// The "maleable_move" step: members take up a formation facing the plan target at a distance
// drawn from their weapon ranges ("move_distance_type" and "move_distance_percentage"),
// preferring cover near their spot, each after its own order delay ('PSMM'), walking at a speed
// from the speed range ('MGRS', "speed_multiplier_short_distance" for short moves) or jumping
// ('MSJM'); a member is completed once it has arrived (and, with "face_target_after_move",
// faces its target: a member whose weapon has its combat target outside the firing arc is
// ordered to face it and completed once it no longer has to turn). A member that cannot fire
// without setting up, or whose spot needs no move, is completed as it arrives. Type 5 ("invalid")
// or no formation passes everyone on.
//
// Each member's spot is its element's spot in the step's formation, counted per element in
// the order members arrive: the element leader on the element's anchor, the others on the
// element's spots 1, 2, ... relative to it (the anchor again beyond the row).
//
// A member's record (its spot) is made once and kept for the phase, also when the member
// leaves and comes back. The element counters grow with the element indices they see.
//
// Sync token: "Squad Range", "Squad Max Range" (no section of its own).

#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"

class PlanStateMaleableMoveInfo;

class PlanStateMaleableMove final : public SquadPlanState
{
public:
    static constexpr float kArrivedSlop = 0.25f;

    struct Record
    {
        static constexpr size_t kWireSize = 16;  // the smallest: a target of one byte
        Target destination;
        uint32_t entityID = 0;
        int32_t elementIndex = 0;
        int32_t orderDelay = 0;
        bool noMoveNeeded = false;
        bool jump = false;
        bool commandIssued = false;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.destination, self.entityID, self.elementIndex, self.orderDelay,
                            self.noMoveNeeded, self.jump, self.commandIssued);
        }
    };
    struct ElementCounter
    {
        static constexpr size_t kWireSize = 5;
        int32_t memberCount = 0;
        bool leaderSeen = false;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.memberCount, self.leaderSeen);
        }
    };

    using SquadPlanState::SquadPlanState;

    void Update() override;
    const char* GetName() const override { return "PlanStateMaleableMove"; }
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    const std::vector<Record>& GetRecords() const { return m_records; }
    float GetSquadRange() const { return m_squadRange; }
    float GetSquadMaxRange() const { return m_squadMaxRange; }

private:
    const PlanStateMaleableMoveInfo& Info() const;
    void ComputeRanges(const std::vector<Entity*>& members);
    Record* FindRecord(uint32_t entityID);
    Record& CreateRecord(const Entity& member);
    bool ComputeSpot(const Entity& member, Record& record);
    bool DecideJump(const Entity& member, const Math::Vector2f& destination) const;
    float SpeedFor(float distanceSqr) const;
    // Whether the member faces its combat target well enough to fire: false, with a facing
    // order towards the target, when its weapon has the target outside its arc and must turn.
    static bool FaceTarget(const Entity& member);
    ElementCounter& CounterOf(int32_t elementIndex);

    std::vector<ElementCounter> m_counters;
    std::vector<Record> m_records;
    float m_squadRange = -3.4028235e38f;
    float m_squadMaxRange = -3.4028235e38f;
};
