#pragma once

// The match as a cinematic's actors see it: the entities of the world by player and by the
// scenario's entity groups, the visuals the session's animator executor shows for them, and
// the world's terrain height. Only const queries of the simulation, and none while a
// simulation step runs on a worker (a lookup then finds nothing and a snap keeps the track's
// height; the actor tries again on its next frame). Presentation; main thread.

#include <functional>

#include "game/nis/actorworld.h"

class AnimatorDispatchExecutor;
class EGroupManager;
class World;

class GameNISActorWorld final : public NIS::ActorWorld
{
public:
    // None owned; any may be null (then nothing of it is found).
    void SetWorld(const World* world, const EGroupManager* groups)
    {
        m_world = world;
        m_groups = groups;
    }
    void SetExecutor(const AnimatorDispatchExecutor* executor) { m_executor = executor; }
    // Whether the world may be read now (unset: always).
    void SetReadableTest(std::function<bool()> readable) { m_readable = std::move(readable); }

    void GetEntityGroup(std::string_view group, std::vector<Entity>& out) const override;
    void GetPlayerEntities(int32_t playerIndex, std::vector<Entity>& out) const override;
    // An entity's visual is known by its entity id.
    NIS::VisualHandle GetEntityVisual(uint32_t entityId) const override;
    bool QueryTerrainHeight(float x, float z, float& height) const override;
    // The id of the world's player at that index (ascending id, from 0); 0 for none, or while
    // the world may not be read.
    uint32_t FindPlayerId(int32_t playerIndex) const;

private:
    bool Readable() const { return m_world != nullptr && (!m_readable || m_readable()); }
    void Append(uint32_t entityId, std::vector<Entity>& out) const;

    const World* m_world = nullptr;
    const EGroupManager* m_groups = nullptr;
    const AnimatorDispatchExecutor* m_executor = nullptr;
    std::function<bool()> m_readable;
};
