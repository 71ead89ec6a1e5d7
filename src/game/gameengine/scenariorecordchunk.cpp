#include "game/gameengine/scenariorecordchunk.h"

#include "game/gameengine/worldmanager.h"

// The record is the world manager's scenario description, the same chunk as in a scenario
// file.

void ScenarioRecordChunk::Write(fs::Chunky& chunky, const ScenarioInfo& scenario)
{
    WorldManager::WriteScenarioHeader(chunky, scenario);
}

void ScenarioRecordChunk::Read(fs::Chunky& chunky, ScenarioInfo& scenario)
{
    WorldManager::ReadScenarioHeader(chunky, scenario);
}
