#pragma once

// A squad's energy for abilities and constructions that cost energy (squad extension 16, on
// squads whose blueprint has "squad_energy_ext"). What others may spend is the stored energy
// through the squad's energy modifier, never below 0. The pool is full at spawn, regenerates
// each step up to the maximum, is brought within the maximum when members join or leave and
// after a load, and is saved as "SQEE".

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class SquadEnergyExt : public SquadExtension
{
public:
    static constexpr uint32_t kSaveVersion = 200;

    explicit SquadEnergyExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadEnergyExt"; }
    void OnEvent(const SimEvent& event) override;
    // Only at the full sync-check level: the stored energy and the regeneration.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    float GetEnergy() const { return m_energy; }
    void SetEnergy(float energy) { m_energy = energy; }
    // The energy through squad modifier 11, never below 0.
    float GetCurrentEnergy() const;
    // "starting_energy" through squad modifier 14. A squad that levels, led by an entity whose
    // blueprint has levelling rows, takes the energy of the row at its energy attribute points
    // instead (the last row beyond them).
    float GetMaxEnergy() const;
    // The per-tick "regen_rate" (or that row's energy regeneration) through squad modifier 12.
    float GetRegenRate() const;
    // 0 for a maximum of 0, else the available energy over the maximum, within 0..1.
    float GetEnergyFraction() const;
    // Adds to the stored energy, kept at or above 0 and at or below the maximum (for a
    // negative amount, the maximum plus the amount).
    void AddEnergy(float amount);

private:
    float m_energy = 0.0f;
};

// The squad's SquadEnergyExt, or null (null squad, no controller, no extension).
const SquadEnergyExt* GetSquadEnergyExt(const Squad* squad);
SquadEnergyExt* FindSquadEnergyExt(const Squad* squad);
