#pragma once

// The runtime state of a resource point (every entity with "resource_ext"): how much of each
// resource kind has been taken out of it, what the last collection took, which kinds are
// exhausted, and the resource each player has chosen there. The player's income step asks the
// point what it yields (GetAvailable) and records the collection (TakeResources). Saved in its
// own chunk "RSRX", so that a loaded point is exactly as drained as it was.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class ResourceExtInfo;

class ResourceExt : public EntityExtension
{
public:
    static constexpr size_t kKinds = 4;
    using Amounts = std::array<float, kKinds>;

    explicit ResourceExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ResourceExt"; }
    // CMD_ChooseResource: the sending player's choice from the command's flag data; without
    // flag data the command is swallowed. Every other command is not this extension's.
    bool PerformCommand(const WorldCommand& command) override;
    // The base's entries, then "Type: ResourceExt" with "Choices" (the number of choices).
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    // Refuses (false, nothing changed) a chunk of another version, a count beyond what the
    // chunk holds, or amounts that are not finite.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Replaces the player's choice, or appends one.
    void SetChoice(uint32_t playerId, int32_t choice);
    const std::vector<std::pair<uint32_t, int32_t>>& GetChoices() const { return m_choices; }

    // Adds what the point yields now to `out` (the caller zeroes it): per kind the rate for an
    // owner whose team has `teamPlayers` players (ResourceExtInfo::kNoOwner: unscaled), but no
    // more than remains. Nothing while the point is under construction or without its bag.
    void GetAvailable(Amounts& out, uint32_t teamPlayers) const;
    // Records a collection: the taken totals grow, a kind within 1 of its total is depleted,
    // and `values` become the last collection.
    void TakeResources(const Amounts& values);
    // The total less what was taken, never below 0; zero and false without the bag.
    bool GetRemaining(ResourceAmount& out) const;

    const Amounts& GetTaken() const { return m_taken; }
    const Amounts& GetLast() const { return m_last; }
    bool IsDepleted(size_t kind) const { return kind < kKinds && m_depleted[kind]; }

private:
    const ResourceExtInfo* GetInfo() const;
    // The kind's total through the entity's contained-resource modifiers.
    float GetTotal(const ResourceExtInfo& info, size_t kind) const;
    void CheckDepleted(const ResourceExtInfo& info, size_t kind);

    std::vector<std::pair<uint32_t, int32_t>> m_choices;  // in order of first choice
    Amounts m_taken{};
    Amounts m_last{};
    std::array<bool, kKinds> m_depleted{};
};

// The entity's ResourceExt, or null.
ResourceExt* GetEntityResourceExt(Entity& entity);
