#pragma once

// Entity state 7: an engineer works on a structure under construction, adding its work every
// step. It lowers its weapons first (makes them inactive) and builds once none of them still
// reports itself enabled, however long that takes; leaving the state before the structure is
// complete takes the engineer off its builders (leaving at exactly full progress does not) and
// raises its weapons again. A structure whose blueprint switches to self-construction once
// started takes over the building and the engineer leaves.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;
class PropertyBagGroup;

class StateConstruction : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Construction;
    static constexpr int32_t STATE_CONSTRUCT = 0;

    explicit StateConstruction(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // CMD_BuildStructure or CMD_DefaultAction with single-target data naming a structure the
    // engineer can build (CanBuild).
    bool AcceptsCommand(const WorldCommand* command) const override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    // A saved game: the building, the speed and whether the engineer builds yet (the building's
    // blueprint is taken from the building again).
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // The target is alive and spawned with construction in progress, the engineer's owner
    // owns it or is its ally, and the engineer's menus build the target's blueprint.
    bool CanBuild(const Entity* target) const;
    // The same question for any engineer.
    static bool CanEntityBuild(const Entity& engineer, const Entity* target);
    bool CanStillConstruct() const { return CanBuild(GetBuilding()); }
    Entity* GetBuilding() const;
    bool IsConstructing() const { return m_constructing; }

protected:
    // The updater's token, "Building ID", "Building BP ID", "Speed Mult", "Constructing".
    void GetStateSyncValues(CRCBlock& block) const override;

private:
    int32_t OnConstruct(const Event& event);
    // No combat extension, or no weapon on its hardpoints (or mounted without one) is enabled.
    bool AreWeaponsDown() const;
    // Makes every current weapon inactive (down) or active again.
    void SetWeaponsDown(bool down) const;
    void RaiseDecisionDelay() const;
    void SetConstructionAnimation(bool active) const;
    // The engineer's "in_construction_actions", on itself, as it begins to build.
    void StartConstructionActions();

    uint32_t m_buildingID = 0;  // 0 when none
    const PropertyBagGroup* m_buildingBlueprint = nullptr;
    float m_speedMultiplier = 1.0f;
    bool m_constructing = false;
    ActionUpdater m_actions;
};
