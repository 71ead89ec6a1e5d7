#pragma once

// A squad's stances (on every squad): its hold-fire count (above 0 it holds fire; scripts and
// the camouflage raise and lower it), whether it prefers ranged (0) or melee (1) combat, and its
// camouflage stance. The stance commands set them; combat, the squad states, the computer
// player and the interface read them, mostly as the effective range stance, which also asks
// what the squad can do. Saved in its own chunk "SCST", so a loaded game keeps its hold-fire
// orders and stances.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class SquadCombatStanceExt : public SquadExtension
{
public:
    enum RangeStance : int32_t
    {
        RS_Range = 0,
        RS_Melee = 1,
    };

    explicit SquadCombatStanceExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadCombatStanceExt"; }
    // SCMD_SetCamouflageStance and SCMD_SetWeaponStance carrying flag data; the weapon stance
    // goes on to every member as CMD_SetWeaponStance.
    bool PerformCommand(const WorldCommand& command) override;
    // The base's entries; at sync-check level 1 also "SquadCombatStanceExt": "CeaseFire",
    // "RangeStance".
    void GetSyncToken(CRCBlock& block) const override;
    // "SquadStance: Ceasefire(2) Range"
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Hold fire: one request more or less; never below 0.
    void AddCeaseFire() { ++m_ceaseFire; }
    void RemoveCeaseFire();
    // Free fire, whatever was requested before.
    void ClearCeaseFire() { m_ceaseFire = 0; }
    int32_t GetCeaseFire() const { return m_ceaseFire; }
    bool IsCeaseFire() const { return m_ceaseFire > 0; }

    int32_t GetRangeStance() const { return m_rangeStance; }
    void SetRangeStance(int32_t stance) { m_rangeStance = stance; }
    // The stored stance as far as the squad can keep it (0 or 1).
    int32_t GetEffectiveRangeStance() const;

    int32_t GetCamouflageStance() const { return m_camouflageStance; }
    void SetCamouflageStance(int32_t stance) { m_camouflageStance = stance; }

private:
    static constexpr uint32_t kSaveVersion = 1;

    int32_t m_ceaseFire = 0;
    int32_t m_rangeStance;
    int32_t m_camouflageStance = 0;
};

// The squad's stance extension; null without one.
SquadCombatStanceExt* GetSquadCombatStance(const Squad* squad);
