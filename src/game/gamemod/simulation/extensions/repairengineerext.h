#pragma once

// A repair engineer (entity extension 25, on entities whose blueprint has
// "repair_engineer_ext"): the station that trained it and the vehicle it is repairing. Its
// repair-engineer state asks it for the next damaged allied vehicle within the station's
// repair radius. Both are saved (chunk "REPE") by entity id.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

class RepairEngineerExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;
    explicit RepairEngineerExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "RepairEngineerExt"; }
    // The base's entries, then "Type: RepairEngineerExt" with "RepairObjectID" and
    // "RepairStationID", each only when there is one.
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The first entity, by distance from the station and then by id, inside the station's
    // repair radius that the damaged-vehicles filter takes for the engineer's owner; none
    // without a station.
    void FindRepairTarget();

    Entity* GetRepairObject() const;
    void SetRepairObject(const Entity* entity);
    Entity* GetRepairStation() const;
    void SetRepairStation(const Entity* station);

    static RepairEngineerExt* Of(const Entity& entity);

private:
    uint32_t m_repairObject = 0;  // 0: none
    uint32_t m_repairStation = 0;
};
