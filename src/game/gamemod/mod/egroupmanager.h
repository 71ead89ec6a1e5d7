#pragma once

// The scripting system's groups of entities (chunk "SCEG" of the world data).

#include "game/gamemod/mod/groupmanagerbase.h"

class EGroupManager : public GroupManagerBase
{
public:
    static constexpr fs::ChunkId kChunk{"SCEG"};

    EGroupManager() : GroupManagerBase(kChunk) {}

protected:
    bool IsInWorld(const World& world, uint32_t memberId) const override;
};
