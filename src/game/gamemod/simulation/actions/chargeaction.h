#pragma once

// Drives the owner entity's squad straight at the target: every member with ground or flight
// dynamics is given the two-point path from the owner entity to the target, the start actions
// run on the owner, and when the first member leaves its path (after a start-up of 10 ticks,
// during which members that have not taken the path yet are given it again from the owner's
// position), the others still on it are stopped and the end actions run on the owner.
//
//   <actions\ability\charge_action> { action_list = { start_actions = { ... },
//       end_actions = { ... } } },
//
// The running state keeps its start-up count, the path, its context and the start actions
// still running in a saved game.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/subactionstate.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"

class Entity;
class SimPath;
class Squad;

class ChargeAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\charge_action";

    // "action_list" with "start_actions" and "end_actions".
    bool Load(AttributesInterface& attributes) override;
    // The owner is valid.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // That, and a target with a place.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // The start list, then the end list.
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer&, int32_t, const ActionQueryOutput&, int32_t) const override
    {
        return false;
    }
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    // A ChargeActionState for an owner entity at least 0.001 m (horizontally) from the target.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    ActionList startActions;
    ActionList endActions;
};

// The charge path: the start point (kind 1) and the end point (kind 3), both carrying the
// unit direction from the one to the other.
using ChargePath = std::array<SimPathPoint, 2>;

class ChargeActionState final : public SubActionState
{
public:
    static constexpr int32_t kStartUpTicks = 10;

    ChargeActionState(const Target& owner, const ChargePath& path, const ChargeAction& info,
                      const ActionExecuteContext& context, int32_t countdown = kStartUpTicks);

    // The path from (x, z) `from` to `to`; false when they are 1e-6 m² or less apart.
    static bool MakePath(const Math::Vector2f& from, const Math::Vector2f& to, ChargePath& path);

    // Gives the members the path and runs the start actions, when the charge is alive.
    void Begin();
    // Advances the start actions; during the start-up gives the path again to the members
    // not on it; afterwards runs until a member leaves its path, then runs the end actions and
    // answers false.
    bool Update() override;
    // The owner entity, its squad and the squad's controller exist; after the start-up, every
    // member with ground or flight dynamics is on its path.
    bool IsAlive() const override;
    int32_t GetEffectState() const override { return ES_Taken; }
    void AppendDebugDetails(std::string& text) const override;
    void SaveState(fs::Chunky& chunky) const override;

    int32_t GetCountdown() const { return m_countdown; }
    const ChargePath& GetPath() const { return m_path; }

private:
    // The owner entity and its squad; false when either is missing or the squad has no
    // controller.
    bool GetExecuter(Entity*& entity, Squad*& squad) const;
    // The path to every member with dynamics; without `force` only to those not on a path,
    // along a path rebuilt from the owner entity's position to the end point.
    void ApplyPath(bool force);
    // IsAlive, stopping the members still on their path when one has left it.
    bool CheckAlive();

    int32_t m_countdown;
    ChargePath m_path;
    const ChargeAction& m_info;
};
