#pragma once

// Orders given by clicking in the world or on the minimap wait here until the interface's update
// turns them into commands through the command proxy. A request keeps the ids of its entities
// and of its target, never pointers: what dies between posting and flushing simply drops out,
// and a request left with no entity, or whose target is gone, issues nothing. Requests of one
// kind are issued in posting order, the kinds in the order target, move, aim, shoot. Posting
// and flushing hold the queue's recursive mutex, so input handlers may post during a flush.

#include <atomic>
#include <cstdint>
#include <list>
#include <span>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/uitarget.h"

class CommandIssueProxy;
class ConstUIEntityGroupTemp;
class ConstUISquadGroupTemp;
class Player;
class UIEntity;
class UISquad;
class Target;
class World;

// A target as a request keeps it: a point, or an entity or squad by id.
struct CommandRequestTarget
{
    ConstUITarget::Kind kind = ConstUITarget::kNone;
    uint32_t id = 0;       // kinds 3 and 4
    Math::Vector3f point;  // kind 2

    // A point, entity or squad target of the interface; anything else gives kind 0.
    static CommandRequestTarget From(const ConstUITarget& target);
    // Valid as an order's target: a point, an entity or a squad.
    bool IsValid() const;
    // The simulation's target: the point; the entity while alive and spawned; the squad while
    // it has members. False, with `out` reset, when nothing is left to aim at.
    bool Resolve(const World* world, Target& out) const;
};

class CommandRequestQueue
{
public:
    // The queue modifier: held, an order goes behind the entities' current orders.
    static constexpr int32_t kQueueKey = 133;

    CommandRequestQueue() = default;
    CommandRequestQueue(const CommandRequestQueue&) = delete;
    CommandRequestQueue& operator=(const CommandRequestQueue&) = delete;

    // Each answers whether a request was stored: nothing without entities, and no target
    // request for a target that is not a point, entity or squad.
    bool PostTarget(std::span<const uint32_t> entityIDs, const ConstUITarget& target, bool queued);
    bool PostMove(std::span<const uint32_t> entityIDs, const Math::Vector3f& position,
                  const Math::Vector3f& facing, bool facingOnly, bool queued);
    bool PostAim(std::span<const uint32_t> entityIDs, const ConstUITarget& first,
                 const ConstUITarget& second, bool queued);
    bool PostShoot(std::span<const uint32_t> entityIDs, uint8_t shot, bool queued);

    // Issues every request through the proxy for `player` and empties the queue.
    void Flush(const World* world, const Player* player, CommandIssueProxy& proxy);
    // Requests waiting for the next flush.
    size_t GetCount() const;
    // Drops every request without issuing it.
    void Clear();

private:
    struct TargetRequest
    {
        std::vector<uint32_t> entityIDs;
        CommandRequestTarget target;
        bool queued = false;
    };
    struct MoveRequest
    {
        std::vector<uint32_t> entityIDs;
        Math::Vector3f position;
        Math::Vector3f facing;
        bool facingOnly = false;
        bool queued = false;
    };
    struct AimRequest
    {
        std::vector<uint32_t> entityIDs;
        CommandRequestTarget first;
        CommandRequestTarget second;
        bool queued = false;
    };
    struct ShootRequest
    {
        std::vector<uint32_t> entityIDs;
        uint8_t shot = 0;
        bool queued = false;
    };

    mutable Plat::RecursiveMutex m_mutex;
    std::list<TargetRequest> m_targets;
    std::list<MoveRequest> m_moves;
    std::list<AimRequest> m_aims;
    std::list<ShootRequest> m_shoots;
};

// Where the world view and the minimap post their orders: reads the queue modifier for each
// request and tells the squad placement preview to look again. The commanded entities come
// from the caller (the selection's commandable entities).
class CommandRequestContext
{
public:
    // `previewReady`: the placement preview's ready flag, cleared by every post; may be null.
    explicit CommandRequestContext(std::atomic<uint32_t>* previewReady = nullptr)
        : m_previewReady(previewReady)
    {
    }

    // The ids of the entities the local player's orders go to: in a survival game with a
    // local hero (`heroOnly`) the hero squad's entities whatever is selected (none without
    // one); else, with
    // the sub-selection setting on (`subSelectedSquads` given), the sub-selected squads'
    // entities; else the selected entities. Of these only those the local player owns and may
    // control are kept. None without a local player or once it is out of the game.
    static std::vector<uint32_t> CollectCommandEntities(
        const Player* localPlayer, const ConstUIEntityGroupTemp& selected,
        const ConstUISquadGroupTemp* subSelectedSquads, bool heroOnly, const UISquad* heroSquad);

    // What a click under the cursor aims at. `hovered`: the UI entity under the cursor, or
    // null; `ground`: the terrain point under the cursor, null when the pick missed or left the
    // world. An entity of a squad gives the squad; a structure one walks on (and that is
    // neither a hold nor a headquarters) gives the ground; an entity shown to the player gives
    // itself when it can be selected or targeted, else its position; an entity not shown leaves
    // the target as it was. Nothing hovered gives the ground, or no target without one. True
    // when the target is a point, entity or squad.
    static bool BuildCursorTarget(UIEntity* hovered, const World* world,
                                  const Math::Vector3f* ground, UITarget& target);

    bool PostTargetCommand(std::span<const uint32_t> entityIDs, const ConstUITarget& target);
    bool PostMoveCommand(std::span<const uint32_t> entityIDs, const Math::Vector3f& position,
                         const Math::Vector3f& facing, bool facingOnly);
    bool PostAimCommand(std::span<const uint32_t> entityIDs, const ConstUITarget& first,
                        const ConstUITarget& second);
    bool PostShootCommand(std::span<const uint32_t> entityIDs, uint8_t shot);

    CommandRequestQueue& GetQueue() { return m_queue; }

private:
    // False without entities; otherwise clears the preview's flag and answers the modifier.
    bool Prepare(std::span<const uint32_t> entityIDs, bool& queued);

    std::atomic<uint32_t>* m_previewReady;
    CommandRequestQueue m_queue;
};
