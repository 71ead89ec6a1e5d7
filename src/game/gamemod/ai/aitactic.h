#pragma once

// A tactic: a short, local reaction of one AI squad that interrupts what its task does (use an
// ability, run into cover, board a hold, step out of danger, hit back, help a friend). Each
// AISquad owns its list, built once by BuildTacticList; the squad tries the tactics in list
// order while none runs (TryStart), lets the current one run until IsDone (at most 350 ticks)
// and enables or disables them by its task's tactic class. A running tactic sends its orders
// through the squad's tactic command sender; the task's sender waits meanwhile.
//
// The tuning's tactic infos steer each tactic and name the script functions that filter, rate
// and choose its targets; these run in the host's own Lua state, where an error or a missing
// function answers "no". Every script call of a tactic goes through AITactic::CallScript, which
// can add its time to a process-wide counter (AITacticScriptTiming, off by default).
//
// Simulation thread, inside the AI player's step; tactics only read the simulation.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

struct lua_State;
class AICommand;
class AICommandSenderImp;
class AIPlayer;
class AISquad;
class PropertyBagGroup;
class Squad;

class AITactic
{
public:
    // GetTacticType values (the "AITactics" library's TACTIC_* constants).
    enum TacticType : int32_t
    {
        TT_Ability = 0,
        TT_Cover = 1,
        TT_Hold = 2,
        TT_Avoid = 3,
        TT_Vehicle = 4,
        TT_ForceAttack = 5,
        TT_Retaliate = 6,
        TT_Help = 7,
        TT_Count = 8,
    };
    // GetTargetKinds bits: both squad bits allow squad candidates, the entity bit entity
    // candidates, the position bit a position the script chooses.
    enum TargetKind : uint32_t
    {
        TK_EnemySquads = 1,
        TK_Squads = 2,
        TK_Entities = 4,
        TK_Position = 8,
    };

    // The longest a tactic stays current.
    static constexpr uint32_t kMaxRunTicks = 350;
    // Ticks a priority stays cached.
    static constexpr uint32_t kPriorityRefreshTicks = 12;
    // The tactics' scratch groups, the host's own.
    static constexpr const char* kEntityGroupName = "AITacticEGroup";
    static constexpr const char* kSquadGroupName = "AITacticSGroup";

    AITactic(AISquad& squad, bool usesTarget);
    virtual ~AITactic();
    AITactic(const AITactic&) = delete;
    AITactic& operator=(const AITactic&) = delete;

    virtual int32_t GetTacticType() const = 0;
    // The class name.
    virtual const char* GetName() const = 0;
    virtual void AppendDebugText(std::string& /*text*/) const {}
    // The tuning's info that steers the tactic; null for none.
    virtual const AITacticInfo* GetTacticInfo() const = 0;
    // The radius in which targets are sought.
    virtual float GetReach() const { return 0.0f; }
    // TargetKind bits.
    virtual uint32_t GetTargetKinds() const { return 0; }
    // An entity or squad target tried alone when it lies within reach; empty by default.
    virtual void GetPreferredTarget(Target& out) const { out = Target(); }
    // Entity ids searched after the squad's members and nearby entities; null for none.
    virtual const std::vector<uint32_t>* GetExtraCandidates() { return nullptr; }
    virtual ResourceAmount GetCost() const { return ResourceAmount(); }
    // Ticks between start attempts.
    virtual uint32_t GetRetryInterval() const = 0;
    virtual bool IsValidTarget(const Target& /*target*/) { return false; }
    virtual bool CanStart() = 0;
    virtual void StartWithTarget(const Target& /*target*/) {}
    virtual void StartWithoutTarget() {}
    virtual bool IsDone() = 0;
    virtual void Stop() = 0;

    // The start procedure: true when the tactic started (the squad then makes it current).
    bool TryStart();
    // The info's priority plus the script's demand, cached for kPriorityRefreshTicks; -1
    // without tactic info.
    float GetPriority();

    AISquad& GetSquad() const { return *m_squad; }
    bool UsesTarget() const { return m_usesTarget; }
    bool IsEnabledByTask() const { return m_enabledByTask; }
    void SetEnabledByTask(bool enabled) { m_enabledByTask = enabled; }
    uint32_t GetStartTick() const { return m_startTick; }
    void SetStartTick(uint32_t tick) { m_startTick = tick; }
    uint32_t GetLastAttemptTick() const { return m_lastAttemptTick; }

    // The one way a tactic calls a script function of its host: pushes the global `function`,
    // the squad's table and then what `pushArguments` pushes (`extraArguments` values), calls it
    // protected with `results` results and hands them to `readResults` (top of the stack is
    // the last). False, with nothing read, without a host state, for an empty name, a global
    // that is not a function or an error (reported through the state's alert handler).
    using PushArguments = std::function<void(lua_State*)>;
    using ReadResults = std::function<void(lua_State*)>;
    bool CallScript(const std::string& function, int extraArguments,
                    const PushArguments& pushArguments, int results,
                    const ReadResults& readResults) const;

protected:
    // Null without a host.
    AIPlayer* GetAIPlayer() const;
    // The squad while its record is valid, else null.
    const Squad* GetSquadObject() const;
    AICommandSenderImp& GetSender() const;
    // Queues on the tactic sender (replacing what is queued).
    void Queue(std::unique_ptr<AICommand> command) const;
    // The sender has no command, its last command is not of `commandType` (any type when
    // negative) or it is complete.
    bool IsSenderDone(int32_t commandType) const;
    // The world's tick now (0 without a world).
    static uint32_t Now();

private:
    // The script functions of the start procedure; each answers "no" on any failure.
    bool CallTacticFilter(const AITacticInfo& info) const;
    float CallTacticDemand(const AITacticInfo& info) const;
    bool CallCanUseBudget(const ResourceAmount& cost) const;
    void CallUseBudget(const ResourceAmount& cost) const;
    // The chosen squad/entity id (0: none) from a filter given the candidates in the scratch
    // squad or entity group, which is emptied afterwards.
    uint32_t CallSquadTargetFilter(const AITacticInfo& info,
                                   const std::vector<uint32_t>& squads) const;
    uint32_t CallEntityTargetFilter(const AITacticInfo& info,
                                    const std::vector<uint32_t>& entities) const;
    bool CallPositionTargetFilter(const AITacticInfo& info, Math::Vector3f& out) const;
    bool TryStartWithCandidates(const AITacticInfo& info, uint32_t kinds,
                                const ResourceAmount& cost, bool hasCost);
    bool TryStartAtPosition(const AITacticInfo& info, const ResourceAmount& cost, bool hasCost);

    AISquad* m_squad;
    bool m_usesTarget;
    bool m_enabledByTask = false;
    uint32_t m_startTick = 0;
    uint32_t m_lastAttemptTick = 0;
    uint32_t m_priorityRefreshTick;
    float m_cachedPriority = -1.0f;
};

// Uses one ability of the squad: mode 0 a plain ability, 1 a toggled ability switched on, 2 a
// toggled ability switched off (steered by the ability's "tactic_info_toggle_off").
class AIAbilityTactic final : public AITactic
{
public:
    enum Mode : int32_t
    {
        AM_Plain = 0,
        AM_ToggleOn = 1,
        AM_ToggleOff = 2,
    };

    AIAbilityTactic(AISquad& squad, const PropertyBagGroup* ability, int32_t mode, bool usesTarget);

    int32_t GetTacticType() const override { return TT_Ability; }
    const char* GetName() const override { return "AIAbilityTactic"; }
    void AppendDebugText(std::string& text) const override;
    const AITacticInfo* GetTacticInfo() const override;
    // The ability's range for the squad.
    float GetReach() const override;
    uint32_t GetTargetKinds() const override;
    ResourceAmount GetCost() const override;
    uint32_t GetRetryInterval() const override { return 15; }
    bool IsValidTarget(const Target& target) override;
    bool CanStart() override;
    void StartWithTarget(const Target& target) override;
    void StartWithoutTarget() override;
    bool IsDone() override;
    void Stop() override {}

    const PropertyBagGroup* GetAbility() const { return m_ability; }
    int32_t GetMode() const { return m_mode; }

private:
    // The ability runs in the squad's ability container.
    bool IsAbilityBusy() const;
    // The host's player may control the squad and the command path would take the ability
    // with the squad as owner (on the target when given).
    bool CanUse(const Target* target) const;

    const PropertyBagGroup* m_ability;
    int32_t m_mode;
};

// The squad's tactics: ability tactics first, then the other kinds whose conditions hold,
// sorted by priority, highest first.
std::vector<std::unique_ptr<AITactic>> BuildTacticList(AISquad& squad);
// Highest priority first (stable: equal priorities keep their order).
void SortTacticsByPriority(std::vector<std::unique_ptr<AITactic>>& tactics);

// The time the tactics spend in script calls, over the process; counted only while enabled.
namespace AITacticScriptTiming
{
void SetEnabled(bool enabled);
bool IsEnabled();
// Nanoseconds and calls counted since the last Reset.
uint64_t GetElapsedNanoseconds();
uint64_t GetCallCount();
void Reset();
}  // namespace AITacticScriptTiming
