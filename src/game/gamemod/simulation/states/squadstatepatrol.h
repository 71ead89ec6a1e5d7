#pragma once

// Squad state 13: walks or attack-moves the squad along a scenario waypoint path (payload kind
// 30), optionally from the waypoint nearest to it, looping and pausing at each waypoint; or
// drives every member along an explicit movement path (kind 31, a "charge").
//
// Internal states: 0 "STATE_ATTACK_PATROL" (nested squad state 12 to the current waypoint),
// 1 "STATE_PATROL" (nested squad state 1, the move's default distances), 2 "STATE_PAUSE",
// 3 "STATE_CHARGE". While a nested walk runs the squad goes on to the next waypoint once its
// leader is within 20 of the current one (only when the walk has finished, with a pause set).
// A pause of pauseTime x 10 ticks (truncated) follows each waypoint; a pause that truncates to 0
// ticks resumes at the next update. An order whose payload cannot be read parks the squad in
// "STATE_PAUSE" until the state is ended.
//
// Payloads come from a station's stream: a kind-30 path id must name a known path with points;
// a kind-31 path must have points, a current index below their count and finite values; its
// points are clamped inside the world. A refused order is traced and leaves the squad's order
// running. Waypoint indices are read against the path's size on every use.
//
// The charge gives every member with ground or flight dynamics the explicit path; up to 10
// updates re-issue it, from the member's own position towards the last point, to members whose
// dynamics do not follow it; then the state ends once a member has left the path (stopping
// those still on it).
//
// Sync token: section "SquadStatePatrol": the core part, "Path", "CurrentWaypoint",
// "NextWaypoing", "PauseTickRem", "ResumeState", "Loop", "PauseTime", the explicit path's
// section "SimPath".

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/gameengine/waypointinterface.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Squad;

class SquadStatePatrol : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Patrol;
    enum InternalState : int32_t
    {
        STATE_ATTACK_PATROL = 0,
        STATE_PATROL = 1,
        STATE_PAUSE = 2,
        STATE_CHARGE = 3,
    };
    static constexpr uint32_t kNoPath = 0xFFFFFFFFu;
    static constexpr float kAdvanceDistance = 20.0f;
    static constexpr int32_t kChargeReissues = 10;

    explicit SquadStatePatrol(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // Payload readers (a station's stream): false, with the output untouched, for another
    // kind, a short or long payload, an unknown or empty path (kind 30), or an explicit path
    // without points, with its current index past them or a value not finite (kind 31). The
    // points read are clamped inside the world.
    static bool ReadWaypointPatrol(const WorldCommand& command, const WaypointInterface* waypoints,
                                   PatrolPathData& out);
    static bool ReadExplicitPath(const WorldCommand& command, SimPathData& out);
    // The waypoint a walk from `position` starts at (see the state's documentation); 0 for an
    // empty path.
    static uint32_t FindStartWaypoint(const WaypointInterface::Path& points,
                                      const Math::Vector3f& position, bool loop);

    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    // The walk under way (path, indices, pause, the explicit path, the charge's count) for a
    // saved game; bytes that do not read whole, or a resume state that is not 0, 1 or 3, are
    // refused and leave the state as it was.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    uint32_t GetPathID() const { return m_pathID; }
    uint32_t GetCurrentWaypoint() const { return m_currentWaypoint; }
    int32_t GetNextWaypoint() const { return m_nextWaypoint; }
    bool GetLoop() const { return m_loop; }
    float GetPauseTime() const { return m_pauseTime; }
    uint32_t GetPauseTicksLeft() const { return m_pauseTicksLeft; }
    uint32_t GetResumeState() const { return m_resumeState; }
    bool IsParked() const { return m_parked; }
    const SimPath& GetExplicitPath() const { return m_path; }
    int32_t GetChargeReissuesLeft() const { return m_chargeReissues; }
    // Waypoints reached by this state's walks since it was made (a count for the match log).
    uint32_t GetWaypointsReached() const { return m_waypointsReached; }

private:
    // The path being walked, null when it is unknown.
    const WaypointInterface::Path* GetWaypoints() const;
    // The current waypoint's ground position (x, 0, z); false when it is past the path's end.
    bool GetWaypointPosition(uint32_t index, Math::Vector3f& out) const;
    int32_t AdvanceWaypoint(const Event& event, int32_t resumeState);
    int32_t OnAttackPatrol(const Event& event);
    int32_t OnPatrol(const Event& event);
    int32_t OnPause(const Event& event);
    int32_t OnCharge(const Event& event);
    // The spawned members with ground or flight dynamics.
    std::vector<Entity*> GetPathMembers() const;
    void ReissueCharge(Entity& member) const;

    uint32_t m_pathID = kNoPath;
    uint32_t m_currentWaypoint = 0;
    int32_t m_nextWaypoint = 0;
    bool m_loop = false;
    SimPath m_path;
    float m_pauseTime = 0.0f;
    uint32_t m_pauseTicksLeft = 0;
    uint32_t m_resumeState = STATE_PATROL;
    // An unreadable payload parks the squad in STATE_PAUSE until the state is ended.
    bool m_parked = false;
    int32_t m_chargeReissues = 0;
    uint32_t m_waypointsReached = 0;
};
