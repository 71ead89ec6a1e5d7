#pragma once

// What the AI's tests share: a command path that keeps what it is handed (the simulation
// controller's place), a proxy for player 1000 of the hold world over it, and running script
// text in a state.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/worldcommand.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/holdworld.h"
#include "game/gamemodui/commandproxy.h"
#include "support/recordingcommands.h"

namespace aitest
{
using RecordingCommands = ::RecordingCommands;

struct CommandWorld : holdtest::HoldWorld
{
    CommandWorld() { sim.world.SetTick(100); }
    Player* Me() const { return sim.world.GetPlayerFromID(simtest::kPlayerA); }

    RecordingCommands submitted;
    CommandProxy proxy{Me(), submitted};
};
// Runs the text in the state: its error text, empty when it ran.
inline std::string RunError(Velloc& state, const std::string& text)
{
    return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
}

// The expression's value as Lua's tostring writes it (a failure is the test's).
inline std::string Evaluate(Velloc& state, const std::string& expression)
{
    EXPECT_EQ(RunError(state, "result = tostring(" + expression + ")"), "") << expression;
    std::string value;
    EXPECT_TRUE(state.GetString("result", value)) << expression;
    return value;
}

// A position target.
inline Target PositionTarget(const Math::Vector3f& position)
{
    Target target;
    target.SetPosition(position);
    return target;
}

// The distance on the ground plane (x and z).
inline float PlanarDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace aitest
