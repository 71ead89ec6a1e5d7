#pragma once

// The running form of an apply-modifiers action that is not permanent: it keeps the
// applications it made and lives while any of them holds (each counts down the action's
// duration, 0 for no limit); stopping it, or destroying it, undoes what is left.

#include <cstdint>
#include <memory>
#include <string>

#include "game/gamemod/mod/appliedmodifierlist.h"
#include "game/gamemod/simulation/actions/actionstate.h"

class ApplyModifiersAction;

class ModifierActionState final : public ActionState
{
public:
    ModifierActionState(const Target& owner, const Target& target, int32_t duration);
    ~ModifierActionState() override;

    void Stop() override;
    bool Update() override;
    const char* GetName() const override { return "ModifierActionState"; }
    int32_t GetEffectState() const override { return ES_NoBearing; }
    void AppendDebugDetails(std::string& text) const override;
    // "ModifierActionState": the target's and the owner's tokens and "Duration".
    void GetSyncToken(CRCBlock& block) const override;

    // The duration, then the applications (AppliedModifierList's saved form).
    void SaveState(fs::Chunky& chunky) const override;
    // Reads what SaveState wrote; every application is watched again as the running one was.
    // Throws fs::Chunky::Exception on damaged state, keeping nothing.
    void ReadState(fs::Chunky& chunky);

    AppliedModifierList& GetApplied() { return m_applied; }

private:
    AppliedModifierList m_applied;
    int32_t m_duration;
};

// Applies the action's modifiers to the target: permanent ones into the world's applied list
// (nothing runs), the others into a new ModifierActionState that is returned. Installed as the
// apply-modifiers runner by InstallModifierActionRunner, with the restorer of saved states.
std::unique_ptr<Action> RunApplyModifiersAction(const ApplyModifiersAction& action,
                                                const ConstOwnerPointer& owner,
                                                const Target& target);
void InstallModifierActionRunner();
