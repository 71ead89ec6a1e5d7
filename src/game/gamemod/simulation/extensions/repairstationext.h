#pragma once

// A repair station (entity extension 26, on entities whose blueprint has
// "repair_station_ext"): while it stands finished it trains engineers one at a time up to its
// "number_of_engineers", each in the station's build time ("cost_ext" time through the
// station's modifier 4), spawns each on a free spot beside itself and sends it straight into
// its repair-engineer state. A spawn that fails (no free spot, no owner, no engineer
// blueprint) is tried again on the next step. The crew's ids and both counters are saved
// (chunk "REPS"), so a resumed match trains as the uninterrupted one would.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;
class RepairStationExtInfo;

class RepairStationExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;
    // A saved crew or pending count above this is refused.
    static constexpr uint32_t kMaxSavedEngineers = 16;
    explicit RepairStationExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "RepairStationExt"; }
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: RepairStationExt" with "EngineerBldCnt",
    // "NumEngToCreate" and the section "EngineerIDs" with one "ID" per engineer.
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // One engineer beside the station; false when none could be made.
    bool SpawnEngineer();

    // The engineers that still exist, in the order they were spawned.
    std::vector<Entity*> GetEngineers() const;
    uint32_t GetBuildCounter() const { return m_buildCounter; }
    uint32_t GetEngineersToCreate() const { return m_toCreate; }

    static RepairStationExt* Of(const Entity& entity);

private:
    const RepairStationExtInfo* GetInfo() const;
    void DropGoneEngineers();

    std::vector<uint32_t> m_engineers;
    uint32_t m_buildCounter = 0;
    uint32_t m_toCreate = 0;
};
