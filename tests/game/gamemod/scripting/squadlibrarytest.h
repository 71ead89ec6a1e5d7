#pragma once

// The fixtures of the squad and entity library tests: a game world of two players over a play
// area of 128 by 128 with the sample blueprints, the extension and state creators, the
// squad, entity and world libraries installed and `p` (the first player) and `sbp` (a line
// squad blueprint) set in the scenario state. SquadOrdersTest adds the command library, an
// unlocked random stream and stepping.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/corvane/player.h"
#include "engine/corvane/terrainfixture.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "support/sampleblueprints.h"

class SquadLibraryTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kFirst = Player::Base_PlayerID;
    static constexpr uint32_t kSecond = Player::Base_PlayerID + 1;

    void SetUp() override
    {
        ASSERT_TRUE(m_blueprints.IsLoaded());
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        RegisterExtensionCreators();
        RegisterStateCreators();
        m_world = std::make_unique<ModWorld>();
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        m_world->GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        for (uint32_t id : {kFirst, kSecond})
        {
            ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(id)));
        }
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name :
             {"modworld", "simgroup", "modsquad", "simsquad", "simworld", "mod_setup", "simentity"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
        ASSERT_EQ(Run("p = World_GetPlayerAt(1) "
                      "sbp = World_GetPropertyBagGroupID('sbps\\\\vendrake\\\\cinder_assault')"),
                  "");
    }
    // The ground becomes the world's terrain, kept for as long as the world.
    void UseTerrain(std::unique_ptr<Dirt::Terrain> terrain)
    {
        m_world->World::SetTerrain(terrain.get());
        m_terrain = std::move(terrain);
    }
    void TearDown() override
    {
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    std::string Run(const std::string& text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    // A table of scripts: each runs, or fails with an error that holds `error`.
    struct ScriptCase
    {
        std::string text;
        const char* error;  // "" when it runs
    };
    void RunCases(std::initializer_list<ScriptCase> cases)
    {
        for (const ScriptCase& c : cases)
        {
            const std::string error = Run(c.text);
            if (*c.error == 0)
            {
                EXPECT_EQ(error, "") << c.text;
            }
            else
            {
                EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
            }
        }
    }

    // Set by a suite whose blueprints need the family tables loaded with them.
    static inline bool s_withFamilies = false;
    const testsupport::SampleBlueprints m_blueprints{AFL2_SAMPLE_DATA, s_withFamilies};
    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    std::unique_ptr<Dirt::Terrain> m_terrain;  // the world's ground once a test gives one
    std::unique_ptr<ModWorld> m_world;
};

class SquadOrdersTest : public SquadLibraryTest
{
protected:
    void SetUp() override
    {
        SquadLibraryTest::SetUp();
        Velloc& state = m_world->GetVesk()->GetState();
        ASSERT_TRUE(state.RegisterLibrary("modcommand"));
        m_world->UnLockRandom();
    }
    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_world->Simulate();
        }
    }
    std::string LastLog() const
    {
        const auto& log = m_world->GetVesk()->GetLog();
        return log.empty() ? std::string() : log.back();
    }
};
