#pragma once

// The bytes a controller saves, and loading them back; the controllers a world saves; a
// state's refused records.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace simtest
{
inline std::vector<uint8_t> SaveBytes(const ControllerBase& controller)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::Chunky chunky(stream);
    if (!controller.Save(chunky))
    {
        return {};
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

inline bool LoadBytes(ControllerBase& controller, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    return controller.Load(chunky);
}

// Every entity's controller, then every squad's, each in id order.
inline std::vector<ControllerBase*> ControllersInIdOrder(const World& world)
{
    std::vector<ControllerBase*> controllers;
    for (Entity* entity : world.GetEntitiesInIdOrder())
    {
        controllers.push_back(entity->GetController());
    }
    for (Squad* squad : world.GetSquadsInIdOrder())
    {
        controllers.push_back(squad->GetController());
    }
    return controllers;
}

// Every cut of `record` (one the state saved of its own members, then or earlier) is refused
// and leaves the state's record as it stands.
inline ::testing::AssertionResult RefusesEveryCut(BaseState& state,
                                                  const std::vector<uint8_t>& record)
{
    const std::vector<uint8_t> standing = state.SaveMembers();
    for (size_t size = 1; size < record.size(); ++size)
    {
        if (state.RestoreMembers(std::span<const uint8_t>(record.data(), size)))
        {
            return ::testing::AssertionFailure() << "the first " << size << " bytes were taken";
        }
        if (state.SaveMembers() != standing)
        {
            return ::testing::AssertionFailure()
                   << "the first " << size << " bytes changed the state";
        }
    }
    return ::testing::AssertionSuccess();
}
}  // namespace simtest
