#pragma once

// For every unit entry of a squad's loadout, the largest number of members of that kind the
// squad has ever had (recounted on the loadout event), and the limits reinforcement and the
// interface read from it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/squadloadout.h"

class SquadLoadoutExt : public SquadExtension
{
public:
    explicit SquadLoadoutExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadLoadoutExt"; }
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    // A folder "SQLO" holding "SQLD": the count, then the recorded maxima.
    void SaveExt(fs::Chunky& chunky) const override;
    // Takes the maxima only when the count is the blueprint's entry count; otherwise keeps the
    // recorded ones with a content warning.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // 0 for an index outside the loadout.
    int32_t GetLoadoutLimit(size_t index) const;
    int32_t GetTotalLoadoutLimit() const;
    const std::vector<int32_t>& GetMaxLoadout() const { return m_maxLoadout; }

private:
    void UpdateMaxLoadout();
    // Spawned members whose blueprint is the entry's.
    int32_t CountMembers(const PropertyBagGroup* blueprint) const;

    SquadLoadout m_loadout;
    std::vector<int32_t> m_maxLoadout;
    mutable bool m_limitsModified = false;
};
