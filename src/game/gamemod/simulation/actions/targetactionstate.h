#pragma once

// The running state of a targeted action: each update it follows (or keeps) the target's
// position, gathers the squads and entities in the area (growing by the sweep window), starts
// the sub-actions on newcomers in a child updater of its own, and drops the children whose
// targets left the area or no longer pass the validation. The children are stopped when the
// state is destroyed.
//
// A state that would never end by itself (recalculating, detached, no duration) ends at the
// first update after its entity or squad target is dead or gone, so executions on dying
// targets do not pile up in the world's updater.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class Entity;
class Squad;
class TargetAction;

class TargetActionState final : public ActionState
{
public:
    TargetActionState(const Target& owner, const Target& target,
                      const ActionExecuteContext& context, const TargetAction& info);
    ~TargetActionState() override;

    bool Update() override;
    const char* GetName() const override { return "TargetActionState"; }
    int32_t GetEffectState() const override { return ES_Taken; }
    void AppendDebugDetails(std::string& text) const override;
    // Saved games: the tick count, the squads and entities (id lists), the centre and
    // direction, the owner copy, whether the target was an object, the context and the
    // children (ActionUpdater::Save). ReadState reads everything before it replaces anything;
    // damaged data throws fs::Chunky::Exception.
    void SaveState(fs::Chunky& chunky) const override;
    void ReadState(fs::Chunky& chunky);
    void Abandon() override { m_children.DropWithoutStopping(); }
    // Alive and spawned, and passing the validation with the owner's entity as owner.
    bool AcceptsEntity(const Entity* entity) const;

    int32_t GetTickCount() const { return m_ticks; }
    // The current squads and entities that still exist, in gathering order.
    std::vector<Squad*> GetCurrentSquads() const;
    std::vector<Entity*> GetCurrentEntities() const;
    const ActionUpdater& GetChildUpdater() const { return m_children; }
    const Math::Vector3f& GetCentre() const { return m_centre; }
    const Math::Vector3f& GetDirection() const { return m_direction; }

private:
    // False when the target has no position.
    bool RefreshCentre();
    void Gather();
    void RunChildren();
    bool KeepsChild(const Action& child);
    // Whether an entity is the owner itself, one of its squad's or one of its player's.
    bool IsSelf(const Entity& entity) const;
    bool IsSelf(const Squad& squad) const;
    void StartChildren(const Target& target);
    // The target of an unbounded state died or went away.
    bool TargetIsLost() const;

    const TargetAction& m_info;
    int32_t m_ticks = 0;
    std::vector<uint32_t> m_squads;    // ids; gone squads are skipped
    std::vector<uint32_t> m_entities;  // ids
    ActionUpdater m_children;
    Math::Vector3f m_centre{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_direction{0.0f, 0.0f, 1.0f};
    Target m_ownerCopy;
    ActionExecuteContext m_context;
    bool m_targetWasObject = false;  // an entity or squad target at creation
    // Scratch of Gather (never saved): the sets being gathered, swapped with the current ones.
    std::vector<uint32_t> m_gatheredSquads;
    std::vector<uint32_t> m_gatheredEntities;
};
