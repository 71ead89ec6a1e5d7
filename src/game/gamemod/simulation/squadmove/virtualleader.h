#pragma once

// The point a squad's formation steers after: it follows the leader entity (where its
// dynamics predict it a little later), a stored path at a speed, or blends from the path to the
// entity over a number of ticks. Each tick it gives the formation's position, its look-ahead
// position and its heading, and it tells whether the squad has arrived.
//
// Sync token: the section "VirtualLeader" with the section "LastEntTarget" (the target's own
// token), then "Mode", "LookAheadTime", "EntityID", "PathLen", "HighPathTempLen", "PathIndex",
// "LastEntPathLen", "DistAlngSeg", "Speed", "InterpTicks", "CurInterpTick", "Pos", "FutPos",
// "FormHeading".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class CRCBlock;
class WorldCommandReadStream;
class WorldCommandWriteStream;
class Entity;
class Squad;

class VirtualLeader
{
public:
    enum Mode : uint32_t
    {
        M_Entity = 0,
        M_Path = 1,
        M_Interp = 2,
    };
    static constexpr float kUnset = 3.4028235e38f;

    // One tick in the current mode.
    void Update();
    // Follows the entity; with ticks above 0 it first blends from its path over them.
    void FollowEntity(const Entity* entity, uint32_t interpTicks, float speed);
    // Follows its path at the speed (advancing speed x 0.1 per tick); without an entity it holds
    // still at its position.
    void FollowPath(float speed);
    // Entity mode without an entity; position and heading stay.
    void Reset();
    // Whether the squad's leader (the followed entity, else the squad's first spawned member)
    // is within `distance` of the end of the move to `target`.
    bool HasArrived(const Squad* squad, const Target& target, float distance) const;
    void GetSyncToken(CRCBlock& block) const;
    // A saved game: the mode, the followed entity, the paths and where the leader stands on them.
    void SaveTo(WorldCommandWriteStream& stream) const;
    void LoadFrom(WorldCommandReadStream& stream);
    // The text of the debug block (the drawing itself is the debug renderer's).
    std::string GetDebugText() const;

    // State
    void SetLookAheadTime(float seconds) { m_lookAheadTime = seconds; }
    float GetLookAheadTime() const { return m_lookAheadTime; }
    uint32_t GetMode() const { return m_mode; }
    const Entity* GetEntity() const { return m_entity.Get(); }
    uint32_t GetEntityID() const { return m_entity.Get() != nullptr ? m_entity.GetID() : 0; }
    const Math::Vector2f& GetPosition() const { return m_position; }
    const Math::Vector2f& GetFuturePosition() const { return m_futurePosition; }
    const Math::Vector2f& GetHeading() const { return m_heading; }
    // The heading's angle from (0, 1) towards +x, in [0, 2 pi).
    float GetFormationAngle() const;
    const std::vector<Math::Vector2f>& GetPath() const { return m_path; }
    const std::vector<Math::Vector2f>& GetLastEntityPath() const { return m_lastEntityPath; }
    uint32_t GetPathIndex() const { return m_pathIndex; }
    float GetDistanceAlongSegment() const { return m_alongSegment; }
    float GetSpeed() const { return m_speed; }
    uint32_t GetInterpTicks() const { return m_interpTicks; }
    uint32_t GetCurrentInterpTick() const { return m_currentInterpTick; }
    // For tests and owners that place the leader.
    void SetPath(const std::vector<Math::Vector2f>& path, float speed);
    void SetPosition(const Math::Vector2f& position) { m_position = position; }

private:
    void UpdateEntityMode(Math::Vector2f& future, Math::Vector2f& position,
                          Math::Vector2f& heading);
    void UpdatePathMode(Math::Vector2f& position, Math::Vector2f& future, Math::Vector2f& heading);
    void UpdateInterpMode();
    void UpdateLastEntityPath(const Entity& entity);
    void CopyLastEntityPath(float speed);

    uint32_t m_mode = M_Entity;
    float m_lookAheadTime = 0.0f;
    ConstEntityPointer m_entity;
    Target m_lastEntityTarget;
    std::vector<Math::Vector2f> m_path;
    std::vector<Math::Vector2f> m_lastEntityPath;
    std::vector<Math::Vector2f> m_highPath;
    uint32_t m_pathIndex = 0;
    float m_alongSegment = 0.0f;
    float m_speed = 0.0f;
    uint32_t m_interpTicks = 0;
    uint32_t m_currentInterpTick = 0;
    Math::Vector2f m_position{kUnset, kUnset};
    Math::Vector2f m_futurePosition{kUnset, kUnset};
    Math::Vector2f m_heading{0.0f, 1.0f};
};

// Walks `distance` along the path from segment `index`, `along` into it: the point reached;
// index and along move on. A segment of length 1.1920929e-7 or less is skipped; past the end
// the point is the last path point. The path must not be empty.
Math::Vector2f AdvanceAlongPath(const std::vector<Math::Vector2f>& path, float distance,
                                uint32_t& index, float& along);
// Whether what remains of the path from segment `index`, `along` into it, is at most `limit`.
bool IsPathRemainderWithin(uint32_t index, const std::vector<Math::Vector2f>& path, float limit,
                           float along);
