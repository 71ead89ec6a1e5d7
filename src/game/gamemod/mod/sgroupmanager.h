#pragma once

// The scripting system's groups of squads (chunk "SCSG" of the world data).

#include "game/gamemod/mod/groupmanagerbase.h"

class SGroupManager : public GroupManagerBase
{
public:
    static constexpr fs::ChunkId kChunk{"SCSG"};

    SGroupManager() : GroupManagerBase(kChunk) {}

protected:
    bool IsInWorld(const World& world, uint32_t memberId) const override;
};
