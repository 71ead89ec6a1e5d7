#include "game/gamemod/mod/modworld.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/gameeventsys.h"
#include "game/gamemod/simulation/modifiers/modifiercontainer.h"

namespace
{
ModWorld* g_modWorld = nullptr;

struct CheatCommand
{
    uint32_t code;
    const char* name;
    int32_t gameTypes;  // the game types in which it is dropped when cheats are not allowed
};

constexpr CheatCommand kCheatCommands[] = {
    {4, "CMD_InstantBuildSquad", 0x558},     {16, "CMD_InstantUpgrade", 0x558},
    {57, "SCMD_InstantLoad", 0x550},         {63, "SCMD_InstantReinforceUnit", 0x558},
    {64, "SCMD_InstantUpgrade", 0x558},      {82, "PCMD_CheatResources", 0x558},
    {83, "PCMD_CheatRevealAll", 0x558},      {84, "PCMD_CheatKillSelf", 0x558},
    {86, "PCMD_CheatBuildTime", 0x558},      {88, "PCMD_InstantUpgrade", 0x550},
    {81, "PCMD_MunitionDonation", 0x558},    {99, "PCMD_CheatBastionSelfInvulnerability", 0x558},
    {80, "PCMD_RequisitionDonation", 0x558},
};

// Ticks up to this one trace each part of the game world's step.
constexpr uint32_t kLoadDebugTicks = 2;
}  // namespace

ModWorld::ModWorld() : m_alliance(*this)
{
    // Modifier application ids count from 0 in every world, on every machine.
    ResetModifierApplicationIDs();
    const ModSetup* setup = ModSetup::Instance();
    SetRandomSeed(setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().randomSeed) : 0u);
    g_modWorld = this;
}

ModWorld::~ModWorld()
{
    if (g_modWorld == this)
    {
        g_modWorld = nullptr;
    }
}

ModWorld* ModWorld::Instance()
{
    return g_modWorld;
}

std::unique_ptr<ModPlayer> ModWorld::CreateModPlayer(uint32_t playerId) const
{
    if (!Player::IsValidID(playerId))
    {
        dbTracef("MOD -- No player for the invalid id %u", playerId);
        return nullptr;
    }
    return std::make_unique<ModPlayer>(playerId);
}

int32_t ModWorld::ComputePathfindingSize(float radius)
{
    // A negative radius would give a negative size; it counts as a point.
    const float v = 2.0f * std::max(radius, 0.0f) + 0.2f;
    const int32_t n = static_cast<int32_t>(std::floor(v)) | 1;
    return std::min(n, kPathfindingSizeMax);
}

int32_t ModWorld::GetGameType()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRecord().gameType : 0;
}

bool ModWorld::AreCheatCommandsAllowable() const
{
    // Networked co-op campaigns (game type 8) are not competitive: their peers may cheat.
    return (GetGameType() & kCompetitiveGameTypes) == 0;
}

void ModWorld::DoCommand(const WorldCommand& command)
{
    if (!AreCheatCommandsAllowable())
    {
        const int32_t gameType = GetGameType();
        for (const CheatCommand& cheat : kCheatCommands)
        {
            if (cheat.code == command.GetCommandID() && (cheat.gameTypes & gameType) != 0)
            {
                dbTracef(
                    "ModWorld::DoCommand - (sender %d) trying to run a cheat command (%s) "
                    "when it's not allowed.",
                    static_cast<int32_t>(command.GetPlayerID()), cheat.name);
                return;
            }
        }
    }
    SimWorld::DoCommand(command);
}

bool ModWorld::QueryRelationship(const Player* a, const Player* b, int32_t kind) const
{
    if (a == nullptr || b == nullptr)
    {
        return false;
    }
    const ModAlliance::Relationship relation =
        m_alliance.GetRelationshipByID(a->GetID(), b->GetID());
    switch (kind)
    {
        case 0:
            return relation == ModAlliance::R_ENEMY;
        case 1:
            return relation == ModAlliance::R_ALLY;
        default:
            return false;
    }
}

int32_t ModWorld::QueryRelationship(const Player& a, const Player& b) const
{
    // The core's codes: 0 at war, 1 allied, 2 neither.
    switch (m_alliance.GetRelationshipByID(a.GetID(), b.GetID()))
    {
        case ModAlliance::R_ENEMY:
            return 0;
        case ModAlliance::R_ALLY:
            return 1;
        default:
            return 2;
    }
}

bool ModWorld::OnSimulatePre(bool newGame)
{
    const bool result = SimWorld::OnSimulatePre(newGame);
    if (const ModSetup* setup = ModSetup::Instance())
    {
        m_alliance.UpdateGameTeams(*setup, false);
    }
    return result;
}

void ModWorld::OnSimulate()
{
    // The parts of the step in their order; each part's owner fills it in.
    static constexpr const char* kSteps[] = {
        "SimWorld::OnSimulate", "UpdateFoW",         "Modifier Applier Manager Update",
        "ActionUpdater Update", "Update Explosions", "Record Frame"};
    const uint32_t tick = GetTick();
    for (const char* step : kSteps)
    {
        if (tick <= kLoadDebugTicks)
        {
            dbTracef("LOAD_DEBUG_TEMP %d -- %s", static_cast<int32_t>(tick), step);
        }
    }
}

void ModWorld::OnGameOver()
{
    dbTracef("MOD -- Game Over at frame %d", static_cast<int32_t>(GetTick()));
    ++m_gameOverCount;
    if (GameEventSys* events = GameEventSys::Instance())
    {
        GameEventSys::SimulationScope scope;
        events->SendEvent(GameEventSys::Event(GameEventSys::GE_GameOver, nullptr));
    }
    if ((GetGameType() & kCampaignGameTypes) != 0)
    {
        return;  // a campaign mission keeps its fog
    }
    m_mapRevealed = true;
}

void ModWorld::GetSyncToken(CRCBlock& block) const
{
    SimWorld::GetSyncToken(block);
    m_alliance.GetSyncToken(block);
    m_teamResources.GetSyncToken(block);
}

std::unique_ptr<ModWorld> CreateModWorld(CorvaneInterface* corvane)
{
    auto world = std::make_unique<ModWorld>();
    world->SetCorvaneInterface(corvane);
    return world;
}
