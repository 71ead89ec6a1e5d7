#pragma once

// Direct fire (extension 40, on entities whose "directfire_ext" lists a default direct-fire
// blueprint): while active the weapons of the entity's hardpoint 0 are under the player's
// manual control. Aim orders point them at a position (or an entity, when the blueprint allows
// it) and may turn the entity to face it; shoot orders switch the weapons' manual fire on and
// off. Every shot heats the weapons; too much heat can overheat them for a while, which the
// cursor shows.
//
// Activation runs the blueprint's on-activate actions in their own updater; overheating runs
// its overheat actions in another. The overheat draw takes 'HEAT' from the synchronised
// stream. Nothing of its own is saved. Simulation thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/weapon/weapon.h"

class DirectFireBag;
class PropertyBagGroup;
class Squad;
class WeaponHardPoint;

class DirectFireExt : public EntityExtension, public ModEventObserver, public IWeaponObserver
{
public:
    // What it hears from the entity and from the direct-fire hardpoint.
    static constexpr uint32_t kEntityEventMask = 0x8010;
    static constexpr uint32_t kHardpointEventMask = 0x8000;

    explicit DirectFireExt(EntityController& controller);
    ~DirectFireExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's extension, enabled or not; null without one.
    static DirectFireExt* Of(const Entity& entity);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "DirectFireExt"; }
    // 0 placed: activate (alive and spawned); 1 removed: switch the extension off; 2 killed:
    // deactivate; 10 created: switched off when the blueprint says so; 4 the step: heat, then
    // the updaters.
    void OnEvent(const SimEvent& event) override;
    // CMD_DirectControlAim (kind 42 data) and CMD_DirectControlShoot (kind 43): handled (true)
    // when the group has a bag; they act only while the entity can take manual orders.
    bool PerformCommand(const WorldCommand& command) override;
    // "Type: DirectFireExt", no values.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override { return "DirectFireExt\n"; }

    // Observers
    // A weapon change re-activates; a shot heats (and may overheat) the weapons.
    void OnModEvent(const ModEvent& event) override;
    // While the extension is on, a weapon that left manual fire goes back to it.
    void OnManualFireExited(Weapon& weapon) override;
    void OnWeaponDestroyed(Weapon& weapon) override;

    // Activation
    void EnableDirectFire(bool attach);
    void DisableDirectFire();
    // Another direct-fire blueprint; an enabled extension is deactivated and activated around it.
    void SetDirectFireGroup(const PropertyBagGroup* group);
    // Locks the combat extension on the target, restarts manual fire when no weapon is ready and
    // faces the target when the blueprint asks for it (queued as a face order of the step).
    void SetDirectFireTarget(const Target& target);
    // Overheated: the cursor key of the heat's share of "heat_max"; else key 0.
    dca::Key GetDirectFireCursorKey() const;

    // State
    bool IsActive() const { return m_active; }
    bool IsOverheated() const { return m_overheated; }
    float GetHeat() const { return m_heat; }
    int32_t GetHeatDelay() const { return m_heatDelay; }
    const PropertyBagGroup* GetDirectFireGroup() const { return m_group; }
    const DirectFireBag* GetBag() const;
    const ActionUpdater& GetActivationUpdater() const { return m_activationUpdater; }

private:
    WeaponHardPoint* FindDirectFireHardpoint() const;
    void SetWeaponsDirectControl(bool on);
    bool AnyDirectFireWeaponReady() const;
    bool CanAct() const;
    void OnWeaponFired();
    void DetachFromWeapons();

    // The entity outlives its controller: it tells the destructor whether the controller is
    // going (the combat extension's hardpoints then are gone already).
    Entity& m_entity;
    ActionUpdater m_activationUpdater;
    ActionUpdater m_overheatUpdater;
    const PropertyBagGroup* m_group = nullptr;
    bool m_active = false;
    bool m_overheated = false;
    float m_heat = 0.0f;
    int32_t m_heatDelay = 0;
    // Where it listens: the controller and hardpoint while attached, and the weapons it keeps in
    // manual fire.
    bool m_attachedToController = false;
    WeaponHardPoint* m_attachedHardpoint = nullptr;
    std::vector<Weapon*> m_observedWeapons;
};

// The squad may take manual orders: in its ability state only when the ability allows direct
// fire and every member is in a free entity state; otherwise in its idle, move, combat or
// capture state. False for null or a squad without controller.
bool CanSquadUseDirectFire(const Squad* squad);
// One of the entity states ability, idle, move, capture or melee is active.
bool IsEntityInDirectFireState(const Entity& entity);
// False for null and, with `checkSquad`, for an entity whose squad may not use direct fire;
// otherwise IsEntityInDirectFireState.
bool CanEntityUseDirectFire(const Entity* entity, bool checkSquad);
// The squad may use direct fire and one of its spawned members has a direct-fire extension.
bool SquadHasDirectFireMember(const Squad* squad);
