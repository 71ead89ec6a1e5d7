#pragma once

// Where a squad is held (squad extension 11, on squads whose blueprint has
// "squad_holdable_ext"): the hold entity it is loading into, sits in or unloads from, and its
// holdable state. While held it applies its blueprint's modifier_table to the hold entity and
// takes the applications back when it leaves. It lets go of a normal hold when the squad has no
// spawned member left, and carries out the instant-load command. Nothing is saved: the hold
// restores its squads after a load. The questions other code asks about holds are in
// holdqueries.h.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class AppliedModifierSet;
class Entity;
class Target;

class SquadHoldableExt : public SquadExtension
{
public:
    enum HoldableState : int32_t
    {
        HS_None = 0,
        HS_Loading = 1,
        HS_Held = 2,
        HS_Unloading = 3,
    };

    explicit SquadHoldableExt(SquadController& controller);
    ~SquadHoldableExt() override;
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadHoldableExt"; }
    // Events 6, 7 and 9: a squad left without spawned members lets go of a normal hold.
    void OnEvent(const SimEvent& event) override;
    // SCMD_InstantLoad with load data (kind 20); other commands are not handled.
    bool PerformCommand(const WorldCommand& command) override;
    // The base's entries, then "Type: SquadHoldableExt" with the hold entity's own entries.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;

    // The hold
    uint32_t GetHoldEntityID() const { return m_holdEntityID; }  // 0: no hold entity
    bool HasHoldEntity() const { return m_holdEntityID != 0; }
    // Null without a hold entity or once it is gone from the world.
    Entity* GetHoldEntity() const;
    int32_t GetHoldableState() const { return m_state; }
    // The hold's request: with an entity, nothing when it has no HoldExt or the state is 0;
    // loading (1) needs the hold to list the squad as loading, held (2) as held, and held
    // applies the squad's modifiers to the hold (those of an earlier hold taken back first).
    // Without an entity the record is cleared whatever the state, and the modifiers taken back.
    void SetHold(Entity* hold, int32_t state);
    // The record as the hold's bookkeeping keeps it, without the hold's checks or modifiers
    // (clearing it takes the modifiers back).
    void SetHold(uint32_t holdEntityID, int32_t state);
    // A literal id (0 for none), which would otherwise read as a null entity too.
    void SetHold(int holdEntityID, int32_t state)
    {
        SetHold(static_cast<uint32_t>(holdEntityID), state);
    }
    // Modifier applications in force on the hold.
    size_t GetAppliedModifierCount() const;
    // Forgets the squad in the hold's unloading list, then clears the record.
    void ClearHold();

private:
    void ClearAppliedModifiers();

    uint32_t m_holdEntityID = 0;  // weak: resolved through the world
    std::unique_ptr<AppliedModifierSet> m_appliedModifiers;
    int32_t m_state = HS_None;
};

// The squad's SquadHoldableExt, or null (null squad, no controller, no extension).
const SquadHoldableExt* GetSquadHoldableExt(const Squad* squad);
SquadHoldableExt* GetSquadHoldableExtMutable(const Squad* squad);
