#pragma once

// The countdown both the delay and the melee steps hold members with. Per entity: each member
// gets its own draw of ticks when it arrives and is completed when its countdown runs out. Per
// squad: the first arrival starts one countdown for the squad; when it runs out, every member
// then in the step is completed, and later arrivals are refused (they skip the step).
//
// A draw is min + a synchronised integer draw below (max - min), one draw even when the range
// is empty (a bound of 0 or below draws below 0 and gives 0).
//
// Developer drawing on "TerrainLine": "D<ticks>" at each counted member, or "<label>:<ticks>"
// at the squad's position with the step's label ("Squad Delay", "Squad Duration").

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/plans/planfightstates.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

class PlanStateCountdown : public SquadPlanState
{
public:
    struct Countdown
    {
        static constexpr size_t kWireSize = 8;
        uint32_t entityID = 0;  // 0 for the squad's
        int32_t ticks = 0;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.entityID, self.ticks);
        }
    };

    void Exit() override;
    bool AcceptsEntity(const Entity& entity) const override;
    void Update() override;
    void DebugRender() const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    const std::vector<Countdown>& GetCountdowns() const { return m_countdowns; }

protected:
    PlanStateCountdown(std::shared_ptr<const SquadPlanStateInfo> info,
                       SquadPlanProcessor& processor, const PlanCountdownSettings& settings,
                       uint32_t drawTag, uint32_t fightParts, const char* squadLabel);
    // Gives the countdowns' list to the thread's spare vectors (scratchvector.h).
    ~PlanStateCountdown() override;
    PlanFightStates& GetFight() { return m_fight; }
    const PlanFightStates& GetFight() const { return m_fight; }

private:
    int32_t RandomTicks() const;
    Countdown* Find(uint32_t entityID);

    const PlanCountdownSettings& m_settings;
    uint32_t m_drawTag;
    const char* m_squadLabel;  // drawn with the squad's countdown
    PlanFightStates m_fight;
    std::vector<Countdown> m_countdowns;  // ascending entity ids
};
