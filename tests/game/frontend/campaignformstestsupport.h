#pragma once

// What the campaign entry screens' tests share: the front-end sounds the forms play.

#include <cstdint>
#include <vector>

#include "game/game/src/app/monitors/monitorservices.h"

namespace campaigntest
{
class SoundServices : public MonitorServicesImpl
{
public:
    void PlayFrontEndSound(int32_t index) override { sounds.push_back(index); }
    void SetMouseInputEnabled(bool) override {}
    std::vector<int32_t> sounds;
};
}  // namespace campaigntest
