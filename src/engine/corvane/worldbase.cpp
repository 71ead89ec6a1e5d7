#include "engine/corvane/worldbase.h"

WorldBase::~WorldBase() = default;

void WorldBase::OnAddPlayer(Player& /*player*/) {}

void WorldBase::OnRmvPlayer(Player& /*player*/) {}

bool WorldBase::CommandIsADuplicate(const WorldCommand& /*newCommand*/,
                                    const WorldCommand& /*queued*/)
{
    return false;
}

void WorldBase::OnGameOver() {}

bool WorldBase::OnSimulatePre(bool /*newGame*/)
{
    return true;
}

void WorldBase::OnSimulatePrePostEntities() {}

void WorldBase::OnSimulatePreEnd(bool /*newGame*/) {}

void WorldBase::OnSimulate() {}

void WorldBase::OnSimulatePost(bool /*gameEnded*/) {}
