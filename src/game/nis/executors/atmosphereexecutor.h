#pragma once

// The atmosphere executor: on every new frame applies an atmosphere stream's curves (sun,
// shadow, sky, desaturation, exposure, fog distances) to the scene's atmosphere and hands over
// the fog-gradient, water-reflection and "nismode" key-value events of the frame. The player
// puts the atmosphere back at the end. The atmosphere is reached through `SceneAtmosphere`.

#include "game/nis/executors/streamexecutor.h"

namespace NIS
{
class AtmosphereStreamInfo;
class Player;
class SceneAtmosphere;

class AtmosphereExecutor final : public StreamExecutor
{
public:
    // `atmosphere` is not owned and may be null (nothing is applied).
    AtmosphereExecutor(Player& player, SceneAtmosphere* atmosphere)
        : player_(player), atmosphere_(atmosphere)
    {
    }

    // Every curve at `time`, and every event up to `time` replayed in order.
    void SetTime(float time, StreamInstance& instance) override;
    void Update(const UpdateInfo& info, StreamInstance& instance) override;

    SceneAtmosphere* GetAtmosphere() const { return atmosphere_; }

private:
    void ApplyCurves(const AtmosphereStreamInfo& info, float time) const;
    void ApplyEvents(const AtmosphereStreamInfo& info, const UpdateInfo& step) const;

    Player& player_;
    SceneAtmosphere* atmosphere_;
};
}  // namespace NIS
