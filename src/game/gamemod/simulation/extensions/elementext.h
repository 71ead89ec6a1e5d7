#pragma once

// A mobile entity's place in its squad's formation (entity extension 22, on entities whose
// blueprint has "moving_ext"): its element (0 to 3; other values unassigned), whether it leads
// its element or the whole squad, the small random drift of its formation spot, the spot it
// prefers and the speed factor that brings it there, and the animator role that follows from
// leadership. The squad's formation extension decides elements and leaders; the squad movement
// reads them.
//
// Each step (event 4) a member that is not the squad leader, in a squad with a formation,
// drifts: an angle from 0 to 2 pi ('RDAN') and a length from 0 to the formation's drift rate
// ('RDRD') are drawn and added, and the drift is held within the drift cap (a cap of 0 keeps
// it at 0 and draws nothing). The squad leader and members outside a formation keep no drift
// and draw nothing. Then the animator variable "Soldier_Role" is set to "Sergeant" or
// "Soldier" when the role changed.
//
// The entity's observers attach here (not owned): a change of the element (SetElementID) is
// told to them with the old element, the kill and the despawn as a change of the alive and the
// spawned flag, and the end of the extension (the entity going away) as its destruction. A member
// killed tells its squad's formation (the last of a flank is announced); a change of its weapon
// asks the formation to spread its members again.
//
// Sync token: the base's entries, then "Type: ElementExt": "ElementID", "IsElementLeader",
// "IsSquadLeader", "FormationDrift", "IsForcedLeader", "AnimState", "preferredFormationSpot",
// "preferredFormationSpotSpeedMultiplier". Saved in "ELMX" (version 1) with the same fields.

#include <cstdint>
#include <memory>

#include "engine/base/observable.h"
#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/entity/ientityobserver.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/formation/formationrecord.h"
#include "game/gamemod/simulation/queries/elementrecord.h"

class Entity;

class ElementExt : public EntityExtension,
                   public ElementRecord,
                   public FormationRecord,
                   public ModEventObserver
{
public:
    explicit ElementExt(EntityController& controller);
    ~ElementExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's element extension, else null.
    static ElementExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ElementExt"; }
    // Events 4 (the step) and 2 (killed).
    void OnEvent(const SimEvent& event) override;
    // A weapon change.
    void OnModEvent(const ModEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Element and leaders (ElementRecord)
    int32_t GetElementID() const override { return m_elementID; }
    bool IsElementLeader() const override { return m_elementLeader; }
    bool IsSquadLeader() const override { return m_squadLeader; }
    Math::Vector2f GetFormationDrift() const override { return m_drift; }
    bool IsForcedLeader() const { return m_forcedLeader; }
    void SetElementLeader(bool leader) { m_elementLeader = leader; }
    void SetSquadLeader(bool leader) { m_squadLeader = leader; }
    // Sets the element of the entity's extension and tells the entity's observers when it
    // changed; nothing for an entity without one.
    static void SetElementID(const Entity& entity, int32_t element);
    // The entity's observers; attaching or detaching during a notice is safe.
    void AttachObserver(IEntityObserver* observer) { m_observers.AttachObserver(observer); }
    void DetachObserver(IEntityObserver* observer) { m_observers.DetachObserver(observer); }

    // Preferred spot (FormationRecord: the slot and the speed factor while it is kept)
    int32_t GetPreferredSpot() const { return m_preferredSpot; }
    void SetPreferredSpot(int32_t spot) { m_preferredSpot = spot; }
    float GetSpotSpeedMultiplier() const { return m_spotSpeedMultiplier; }
    void SetSpotSpeedMultiplier(float multiplier) { m_spotSpeedMultiplier = multiplier; }
    int32_t GetFormationSlot() const override { return m_preferredSpot; }
    float GetFormationSpeedFactor() const override { return m_spotSpeedMultiplier; }

    // The role animator state: 0 none set yet, 1 "Sergeant", 2 "Soldier".
    uint32_t GetRoleAnimState() const { return m_roleAnimState; }

    // The step's two updates, in this order.
    void UpdateFormationDrift();
    void UpdateRoleAnimation();

private:
    // Tells the observers (those still registered as each is told) the element it left.
    void NotifyElementChange(int32_t oldElement);
    template <typename Fn>
    void NotifyObservers(Fn&& fn);

    int32_t m_elementID = 0;
    int32_t m_preferredSpot = -1;
    float m_spotSpeedMultiplier = 1.0f;
    bool m_elementLeader = false;
    bool m_squadLeader = false;
    Math::Vector2f m_drift{0.0f, 0.0f};
    bool m_forcedLeader = false;
    uint32_t m_roleAnimState = 0;
    ast::Observable<IEntityObserver> m_observers;
};
