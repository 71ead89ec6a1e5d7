#pragma once

// Attention for one entity (entity extension 23, on entities whose sight data ask for
// "entity_level_spotting"): every time-between-updates steps (spread by entity id) an owned
// entity scans its sight radius for units of other players and reports a new or weightier one
// as GE_EntitySpottedTarget, never while it (or its squad) fought within the last interval.
// The last report is saved (chunk "ATNE").

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/attentionscan.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class PropertyBagGroup;

class AttentionExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;

    explicit AttentionExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The table's test: sight data with entity-level spotting.
    static bool IsWanted(const PropertyBagGroup* blueprint);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "AttentionExt"; }
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: AttentionExt" with the tick and weight of the last report.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    int32_t GetLastSpottedUnitTick() const { return m_lastSpottedUnitTick; }
    int32_t GetLastSpottedUnitWeight() const { return m_lastSpottedUnitWeight; }

private:
    void Scan(int32_t now, const AttentionTuning& tuning);

    int32_t m_lastSpottedUnitTick = 0;
    int32_t m_lastSpottedUnitWeight = kNoAttentionWeight;
};
