#pragma once

// The store of UI blips: short-lived markers the in-game interface keeps at a world position,
// each tagged with one of the ping types of the UI tuning. Producers (event cues, the game-event
// handler, team pings, the speech player) create a blip, place it at a position or let it follow
// a squad of the mirror; once per UI frame the store ages every blip and deletes it when its
// ping type's cycle time has run out or its squad is gone.
//
// Thread-safe: every operation holds the store's recursive mutex for its whole run, so blips
// may be created, placed and removed from any thread while the UI thread updates them. Readers
// get copies, never pointers into the store.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"

namespace ModTuning
{
class UIInfo;
}
class UISquad;
class UIWorld;

struct UIBlip
{
    enum Flags : uint32_t
    {
        kFollowsSquad = 0x1,
        kAtPosition = 0x4,
        kTimed = 0x10,
        kPlacementMask = 0xF,  // what SetBlipPosition and AttachBlipToSquad replace
    };

    int32_t id = 0;
    int32_t pingType = 0;
    uint32_t flags = 0;  // all clear: dead, deleted by the next update
    Math::Vector3f position;
    float lifetime = 0.0f;  // seconds: the ping type's "repeat_time"
    float age = 0.0f;       // seconds since creation
    // Simulation squad ids the blip follows; only the first one gives its position.
    std::vector<uint32_t> squadIDs;
};

class UIBlipManager
{
public:
    static constexpr int32_t kFirstID = 0xFFFF;

    // The ping types' cycle times come from `tuning` (not owned); without one, from the
    // match's UI tuning at each AddBlip, and 0 when there is none.
    explicit UIBlipManager(const ModTuning::UIInfo* tuning = nullptr);
    ~UIBlipManager();
    UIBlipManager(const UIBlipManager&) = delete;
    UIBlipManager& operator=(const UIBlipManager&) = delete;

    // A new unplaced blip at the origin, timed by its ping type; the next id. A ping type
    // outside 0-45 has a cycle time of 0, so the next update deletes it.
    int32_t AddBlip(int32_t pingType);
    // Replace the blip's placement by a fixed position; false when no blip has the id.
    bool SetBlipPosition(int32_t id, const Math::Vector3f& position);
    // Replace the blip's placement by following the squad; a null squad leaves the blip
    // unplaced (still true). False when no blip has the id.
    bool AttachBlipToSquad(int32_t id, const UISquad* squad);
    // Deletes the blip; the last blip of the list takes its slot. Nothing for an unknown id.
    void RemoveBlip(int32_t id);
    // Once per UI frame: ages every blip, moves the squad followers to their squad, deletes
    // the expired (age >= lifetime) and those whose squad the mirror no longer holds.
    void Update(const UIWorld& world, float seconds);

    // A copy of the first blip with the id.
    std::optional<UIBlip> FindBlip(int32_t id) const;
    // Copies of every blip in list order.
    std::vector<UIBlip> CopyBlips() const;
    size_t GetBlipCount() const;

private:
    // The list index of the first blip with the id; the list size when none. Mutex held.
    size_t IndexOf(int32_t id) const;
    // Deletes the blip at the index, the last one moving into its slot. Mutex held.
    void RemoveAt(size_t index);
    float LifetimeOf(int32_t pingType) const;

    const ModTuning::UIInfo* const m_tuning;
    mutable Plat::RecursiveMutex m_mutex;  // guards everything below
    int32_t m_nextID = kFirstID;
    std::vector<std::unique_ptr<UIBlip>> m_blips;
};
