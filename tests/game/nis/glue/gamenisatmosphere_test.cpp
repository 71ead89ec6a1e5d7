/*
 * Plays a hand-built cinematic with one atmosphere stream through `GameNIS` and checks sun, fog,
 * sky rotation and water reflection midway and again after the end. The fixture sets up the shared
 * state this touches: the light manager, the current atmosphere and the reflection settings. The
 * test fills the stream's controllers, hands them to the cinematic, notes the atmosphere's values,
 * then plays, seeks and ends. The glue is torn down first, while that shared state still stands.
 */
#include "game/game/src/gameobj/gamenisatmosphere.h"

// The cinematic glue's atmosphere: atmosphere streams applied to the current atmosphere,
// which the end of a playback restores.

#include <gtest/gtest.h>

#include <memory>

#include "engine/prismel/shaderglobals.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/streamfactories.h"
#include "game/viz/waterreflectionsettings.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"

namespace
{
constexpr uint32_t kStream = 3;

std::unique_ptr<NIS::Cinematic> MakeCinematic(const NIS::StreamFactoryRegistry& registry,
                                              float length)
{
    auto cinematic = std::make_unique<NIS::Cinematic>(&registry);
    NIS::CinematicHeader header;
    header.frameRate = 8;
    header.length = header.endTime = length;
    cinematic->SetHeader(header);
    return cinematic;
}

class GameNISAtmosphereTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::ShaderGlobals::Reset();
        // Made before the atmosphere, which gives its sun light back to the manager when
        // destroyed.
        ASSERT_TRUE(LightManager::Create());
        m_owned = std::make_unique<ra::Atmosphere>();
        ra::Atmosphere::SetCurrent(m_owned.get());
        WaterReflectionSettings::Create();
        NIS::RegisterStreamFactories(m_registry, nullptr);
    }
    void TearDown() override
    {
        m_nis.reset();
        WaterReflectionSettings::Destroy();
        // `SetCurrent` was given a plain pointer, so it is cleared before the owner lets the
        // atmosphere go.
        ra::Atmosphere::SetCurrent(nullptr);
        m_owned.reset();  // gives back the sun light first
        LightManager::Destroy();
        pm::ShaderGlobals::Reset();
    }

    NIS::StreamFactoryRegistry m_registry;
    std::unique_ptr<ra::Atmosphere> m_owned;
    std::unique_ptr<GameNIS> m_nis;
};

TEST_F(GameNISAtmosphereTest, TheStreamMovesTheAtmosphereAndTheEndPutsItBack)
{
    auto cinematic = MakeCinematic(m_registry, 4.0f);
    auto info = std::make_unique<NIS::AtmosphereStreamInfo>();
    struct Ramp
    {
        int32_t property;
        float from;
        float to;
    };
    // The keys lie at 0 and 2 s, so a sample at 1 s is halfway: property 1 gives 2, 5 gives 45, 11
    // gives 200 and 12 gives 600.
    const Ramp ramps[] = {
        {1, 1.0f, 3.0f}, {5, 0.0f, 90.0f}, {11, 100.0f, 300.0f}, {12, 400.0f, 800.0f}};
    for (const Ramp& r : ramps)
    {
        ASSERT_NE(info->AddOptionalController(r.property, 0), 0);
        // The lookup returns a const controller, so the const is cast away to write keys. A
        // controller of another type makes the reference cast throw.
        auto& curve = const_cast<NIS::FloatController&>(
            dynamic_cast<const NIS::FloatController&>(*info->GetPropertyController(r.property)));
        curve.SetValueAtTime(0.0f, r.from);
        curve.SetValueAtTime(2.0f, r.to);
    }
    ASSERT_NE(info->AddOptionalController(21, 0), 0);
    // The key lies at 0.5 s, and the test jumps straight from 0 to 1 s, so the seek has to apply
    // an event it passes over.
    auto reflection = std::make_unique<NIS::EventBool>(NIS::EventIdCounter::Next(), 0.5f);
    reflection->value = false;
    const_cast<NIS::Channel*>(info->GetPropertyController(21)->GetChannel())
        ->AddKey(std::move(reflection));
    cinematic->AddStream(std::make_unique<NIS::AtmosphereStream>(kStream, std::move(info)));

    // Read before the player touches the atmosphere; these are the values the end must bring back.
    const float intensity = m_owned->GetSunIntensity();
    const float fogStart = m_owned->GetFogStart();
    const float fogEnd = m_owned->GetFogEnd();
    const float sky = m_owned->GetSkyRotationDegrees();
    m_nis = std::make_unique<GameNIS>();
    NIS::Player& player = *m_nis->GetPlayer();
    player.SetCinematic(cinematic.get());
    player.Play();
    player.SetTime(1.0f);
    EXPECT_NEAR(m_owned->GetSunIntensity(), 2.0f, 1.0e-3f);
    EXPECT_NEAR(m_owned->GetSkyRotationDegrees(), 45.0f, 1.0e-2f);
    EXPECT_NEAR(m_owned->GetFogStart(), 200.0f, 1.0e-2f);
    EXPECT_NEAR(m_owned->GetFogEnd(), 600.0f, 1.0e-2f);
    EXPECT_FALSE(WaterReflectionSettings::Instance()->enabled);

    player.End();
    EXPECT_FLOAT_EQ(m_owned->GetSunIntensity(), intensity);
    EXPECT_FLOAT_EQ(m_owned->GetFogStart(), fogStart);
    EXPECT_FLOAT_EQ(m_owned->GetFogEnd(), fogEnd);
    EXPECT_NEAR(m_owned->GetSkyRotationDegrees(), sky, 1.0e-3f);
    // No earlier value was noted for this flag: the check relies on the settings being enabled
    // before playback.
    EXPECT_TRUE(WaterReflectionSettings::Instance()->enabled);
}
}  // namespace
