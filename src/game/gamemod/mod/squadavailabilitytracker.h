#pragma once

// How many more squads of each limited squad blueprint (one with "squad_availability_ext") a
// player may field: the blueprint's limit, kept current by RefreshLimits, less the squads of it
// the player owns and those promised but not yet made (pending: paid in a construction plan,
// granted by an ability). A blueprint without the bag is unlimited. Simulation thread.

#include <cstdint>
#include <utility>
#include <vector>

class Player;
class PropertyBagGroup;

class SquadAvailabilityTracker
{
public:
    static constexpr int32_t kUnlimited = -1;

    // One limit of 0 for every squad blueprint with the bag, in blueprint-index order (none
    // without a blueprint database). The owner may be null.
    explicit SquadAvailabilityTracker(const Player* owner);

    // Each limit from its bag's "availability_max" through the owner's squad availability
    // modifier, truncated toward zero; 0 without an owner. Once per income step.
    void RefreshLimits();
    // kUnlimited without a limit; else limit - pending - the owner's squads of the blueprint,
    // which is negative when a lowered limit leaves the player above it.
    int32_t GetRemaining(const PropertyBagGroup* squadBlueprint) const;
    // True when the blueprint has a limit (GetRemaining then means a count, whatever its sign).
    bool IsLimited(const PropertyBagGroup* squadBlueprint) const;

    void AddPending(const PropertyBagGroup* squadBlueprint);
    // False (nothing changed) when the blueprint has nothing pending. Pairs are never removed.
    bool RemovePending(const PropertyBagGroup* squadBlueprint);
    uint32_t GetPending(const PropertyBagGroup* squadBlueprint) const;

    // (blueprint, limit) in blueprint-index order; (blueprint, pending) in order of first use.
    const std::vector<std::pair<const PropertyBagGroup*, int32_t>>& GetLimits() const
    {
        return m_limits;
    }
    const std::vector<std::pair<const PropertyBagGroup*, uint32_t>>& GetPendingCounts() const
    {
        return m_pending;
    }
    // Replaces the pending counts (a loaded game's).
    void SetPendingCounts(std::vector<std::pair<const PropertyBagGroup*, uint32_t>> pending);

private:
    const Player* m_owner;
    std::vector<std::pair<const PropertyBagGroup*, int32_t>> m_limits;
    std::vector<std::pair<const PropertyBagGroup*, uint32_t>> m_pending;
};

// The number of the player's squads made from the blueprint; 0 for a null player.
int32_t CountPlayerSquadsOfBlueprint(const Player* player, const PropertyBagGroup* blueprint);
