#pragma once

// A fixture for the script library tests: a game world of one player (id Base_PlayerID) over a
// square play area, the scripting libraries registered and the named ones installed into the
// world's scenario state; Run answers a chunk's script error ("" when it ran).

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class ScriptWorldTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kFirst = Player::Base_PlayerID;

    void MakeWorld(float playArea, std::initializer_list<const char*> libraries)
    {
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(playArea, playArea);
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(kFirst)));
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name : libraries)
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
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

    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};
