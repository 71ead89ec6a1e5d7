#pragma once

// A fixture with the null audio driver and the sound library started, the played names
// cleared, and the front end taken to be present so that its sounds play.

#include <gtest/gtest.h>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"

namespace formtest
{
class FrontEndAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        murmel::clearPlayedNames();
        SetFrontEndPresentRule([] { return true; });
    }
    void TearDown() override
    {
        SetFrontEndPresentRule(nullptr);
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }
};
}  // namespace formtest
