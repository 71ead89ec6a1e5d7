#pragma once

// The "shoot_count" step: each member stays until its watched weapon has fired
// "shots_required" times, while it fires at the plan target (and strikes back at close
// attackers). The watched weapon is the member's first hardpoint whose first weapon entry is
// of the default type; a member without one passes at once. A watched hardpoint that changes
// weapon or is switched on or off stops being watched, and its member passes at the next
// update.
//
// Records hold the hardpoint by its owner's id and index, never by address, so a member
// destroyed meanwhile leaves nothing to dangle: the step attaches itself as the hardpoint's
// observer, and detaches (also inside a notification) through the same lookup.
//
// Sync token: the section "PlanStateShootCount": the section "Counts Remaining" with, for each
// record, "EntID", "ShotsLeft", "HasHardPoint"; then the processor's token.

#include <cstdint>
#include <vector>

#include "engine/corvane/controller/modevent.h"
#include "game/gamemod/simulation/plans/planfightstates.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"

class WeaponHardPoint;

class PlanStateShootCount final : public SquadPlanState, public ModEventObserver
{
public:
    static constexpr uint32_t kObservedEvents = 0x68000;

    struct Record
    {
        static constexpr size_t kWireSize = 12;
        uint32_t entityID = 0;
        int32_t shotsLeft = 0;
        int32_t hardpointIndex = -1;  // -1: none watched
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.entityID, self.shotsLeft, self.hardpointIndex);
        }
    };

    PlanStateShootCount(std::shared_ptr<const SquadPlanStateInfo> info,
                        SquadPlanProcessor& processor);
    ~PlanStateShootCount() override;

    void Enter() override;
    void Exit() override;
    void Update() override;
    const char* GetName() const override { return "PlanStateShootCount"; }
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    // "SR<shots left>" at each recorded member, twice (the second 0.01 higher).
    void DebugRender() const override;

    // ModEventObserver
    void OnModEvent(const ModEvent& event) override;

    const std::vector<Record>& GetRecords() const { return m_records; }
    // The record watches its hardpoint: its owner and the hardpoint are still there ("HasHardPoint"
    // of the sync token).
    static bool IsWatching(const Record& record) { return FindHardpoint(record) != nullptr; }

private:
    // The watched hardpoint of the record; null when its owner or hardpoint is gone.
    static WeaponHardPoint* FindHardpoint(const Record& record);
    void Unwatch(Record& record);
    Record* FindRecord(uint32_t entityID);

    PlanFightStates m_fight;
    std::vector<Record> m_records;  // ascending entity ids
};
