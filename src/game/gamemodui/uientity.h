#pragma once

// The interface's copy of one simulation entity that has a visual: its id, blueprint and
// creation flag, three snapshots of its state (the simulation side writes one while the
// interface reads another, see UISnapshotSlots), the link to its visual (UIAnimator), its squad
// and owner, and the decorator shown over it. Its position is its visual's. Structure (owner,
// squad, link) changes on the main thread only, while the mirror replays the simulation's
// changes. Observers hear of its deletion.

#include <array>
#include <cstdint>

#include "engine/base/observable.h"
#include "engine/localizer/locstring.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/uiobservers.h"
#include "game/gamemodui/uisnapshotslots.h"

class PropertyBagGroup;
class SFMovie;
class UIAnimator;
class UIPlayer;
class UISquad;
class WeaponBag;

// The weapon of an entity's first armed hardpoint; all zero when none.
struct UIWeaponInfo
{
    const WeaponBag* weapon = nullptr;
    float maxRange = 0.0f;       // after the owner's modifiers
    float trackingLeft = 0.0f;   // the blueprint's "tracking" "max_left"
    float trackingRight = 0.0f;  // the blueprint's "tracking" "max_right"
};

// One snapshot of an entity as the interface reads it.
struct UIEntityState
{
    static constexpr uint32_t kFlagSpawned = 0x8;

    uint32_t flags = 0;
    UIWeaponInfo weapon;
    uint32_t strategicPointEntity = 0;  // the invalid entity id when none
    uint32_t inHold = 0;
    uint32_t holdEntity = 0;  // the invalid entity id when none
    uint8_t holdsSquads = 0;
    uint8_t actorFlag = 0;
    uint8_t camouflaged = 0;
    uint8_t controllable = 0;
    uint8_t directFireReady = 0;
    float abilityMinimum = 0.0f;
    float constructionMinimum = 0.0f;
    Math::OBB2f bounds2D;
    Math::Vector3f boundsMin;
    Math::Vector3f boundsMax;
    uint32_t boundsWords[2] = {0, 0};
    uint32_t extraWord = 0;
    LocString name;
    uint8_t hidden = 0;
    uint8_t meleeStrike = 0;
    uint8_t squadCombatFlag = 0;
    uint8_t strategicPoint = 0;
    uint8_t serialisable = 0;
};

class UIEntity : public ast::Observable<IUIEntityObserver>
{
public:
    // The record's state goes into all three slots.
    UIEntity(uint32_t id, const PropertyBagGroup* blueprint, bool creationFlag,
             const UIEntityState& state, UIPlayer* owner, uint32_t decoratorKind,
             int32_t decoratorValue);
    // Tells the observers; a decorator movie still set is handed to the movie manager's
    // removal queue.
    ~UIEntity();
    UIEntity(const UIEntity&) = delete;
    UIEntity& operator=(const UIEntity&) = delete;

    uint32_t GetID() const { return m_id; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    bool GetCreationFlag() const { return m_creationFlag; }

    // The snapshot at the current entity read slot (interface side).
    const UIEntityState& GetState() const;
    const UIEntityState& GetStateAt(uint32_t slot) const { return m_states[slot % kSlots]; }
    // Simulation side: the slot at the write index; the flag change of a new entity: all.
    UIEntityState& GetWriteState();
    void SetStateAt(uint32_t slot, const UIEntityState& state) { m_states[slot % kSlots] = state; }
    void SetFlagsInAllSlots(uint32_t flags);

    UIAnimator* GetAnimator() const { return m_animator; }
    void SetAnimator(UIAnimator* animator) { m_animator = animator; }
    // The translation of the visual's current transform; the origin without a visual.
    Math::Vector3f GetPosition() const;

    UISquad* GetSquad() const { return m_squad; }
    void SetSquad(UISquad* squad) { m_squad = squad; }
    UIPlayer* GetOwner() const { return m_owner; }
    void SetOwner(UIPlayer* owner) { m_owner = owner; }

    uint32_t GetDecoratorKind() const { return m_decoratorKind; }
    // -1 while the entity is hidden from the local player.
    int32_t GetDecoratorValue() const { return m_decoratorValue; }
    void SetDecoratorValue(int32_t value) { m_decoratorValue = value; }
    // Under the entity's own lock.
    SFMovie* GetDecoratorHandle();
    void SetDecoratorHandle(SFMovie* movie);

private:
    static constexpr uint32_t kSlots = UISnapshotSlots::kSlotCount;

    uint32_t m_id;
    const PropertyBagGroup* m_blueprint;
    bool m_creationFlag;
    std::array<UIEntityState, kSlots> m_states;
    UIAnimator* m_animator = nullptr;
    UISquad* m_squad = nullptr;
    UIPlayer* m_owner;
    int32_t m_decoratorValue;
    uint32_t m_decoratorKind;
    SFMovie* m_decoratorMovie = nullptr;
    Plat::RecursiveMutex m_decoratorMutex;
};
