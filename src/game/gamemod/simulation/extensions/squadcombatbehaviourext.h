#pragma once

// How a squad behaves in a fight (on every squad with "squad_combat_behaviour_ext"): whether
// it is berserk (it then also counts its allies' units as close enemies), and the melee leash
// and call-for-help distances now in force, taken from the blueprint at creation. Saved in its
// own chunk "SCBE".
//
// Melee history, jump times and the rest of the combat behaviour arrive with their issue
// behind this interface.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class SquadCombatBehaviourExt : public SquadExtension
{
public:
    explicit SquadCombatBehaviourExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadCombatBehaviourExt"; }
    // The base's entries, then "Type: SquadCombatBehaviourExt": "m_bBeserk",
    // "MeleeLeashDistance", "CallForHelpDistance".
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    bool IsBerserk() const { return m_bBeserk; }
    void SetBerserk(bool berserk) { m_bBeserk = berserk; }
    float GetMeleeLeashDistance() const { return m_meleeLeashDistance; }
    void SetMeleeLeashDistance(float distance) { m_meleeLeashDistance = distance; }
    float GetCallForHelpDistance() const { return m_callForHelpDistance; }
    void SetCallForHelpDistance(float distance) { m_callForHelpDistance = distance; }

private:
    bool m_bBeserk = false;
    float m_meleeLeashDistance;
    float m_callForHelpDistance;
};
