#pragma once

// A squad's energy for abilities and constructions that cost energy (squad extension 16, on
// squads whose blueprint has "squad_energy_ext"). What others may spend is the energy through
// the squad's energy modifier, never below 0.
//
// Regeneration and the blueprint's maximum arrive with the energy issue behind this interface.

#include <cstdint>

#include "engine/corvane/controller/squadextension.h"

class SquadEnergyExt : public SquadExtension
{
public:
    explicit SquadEnergyExt(SquadController& controller);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadEnergyExt"; }

    float GetEnergy() const { return m_energy; }
    void SetEnergy(float energy) { m_energy = energy; }
    // The energy through squad modifier 11, never below 0.
    float GetAvailableEnergy() const;

private:
    float m_energy = 0.0f;
};

// The squad's SquadEnergyExt, or null (null squad, no controller, no extension).
const SquadEnergyExt* GetSquadEnergyExt(const Squad* squad);
