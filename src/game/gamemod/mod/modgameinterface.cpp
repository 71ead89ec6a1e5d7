/*
 * Owns the three objects that exist for a match: the interface holder, the game event system and
 * the terrain action poster. CreateModGameInterface builds them and registers the last two as the
 * current instances; DestroyModGameInterface unregisters and deletes them in an order that
 * respects their dependencies.
 */
#include "game/gamemod/mod/modgameinterface.h"

#include <memory>

#include "game/gamemod/mod/modnisinterface.h"
#include "game/gamemod/mod/modterrainactionposter.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/uiworld.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
std::unique_ptr<ModGameInterface> g_holder;
std::unique_ptr<GameEventSys> g_events;
std::unique_ptr<ModTerrainActionPoster> g_terrainPoster;
}  // namespace

ModGameInterface::ModGameInterface()
    : m_nis(std::make_unique<ModNISInterface>()),
      m_terrainActors(std::make_unique<TerrainActorQueue>())
{
}

ModGameInterface::~ModGameInterface() = default;

void ModGameInterface::AttachLocalPlayer(Player* player)
{
    m_localPlayer = player;
    // A player the mirror already has is kept, so attaching again changes the holder's player but
    // not the mirror's.
    if (m_uiWorld != nullptr && m_uiWorld->GetLocalPlayer() == nullptr)
    {
        m_uiWorld->SetLocalPlayer(player);
    }
}

UIWorldInterface* ModGameInterface::CreateUIWorld()
{
    if (m_uiWorld == nullptr)
    {
        m_uiWorld = UIWorldInterface::Create();
    }
    return m_uiWorld.get();
}

void ModGameInterface::DestroyUIWorld()
{
    m_uiWorld.reset();
}

ModGameInterface* ModGameInterface::Instance()
{
    return g_holder.get();
}

ModWorld* ModGameInterface::GetWorld()
{
    return ModWorld::Instance();
}

ModGameInterface& CreateModGameInterface(CorvaneInterface* engine)
{
    // Clears the previous set first, so its instances are unregistered before new ones take their
    // place.
    DestroyModGameInterface();
    g_holder = std::make_unique<ModGameInterface>();
    g_holder->SetEngineInterface(engine);
    g_events = std::make_unique<GameEventSys>();
    GameEventSys::SetInstance(g_events.get());
    // Needs the holder to exist already, because the poster is given the holder's queue.
    g_terrainPoster = std::make_unique<ModTerrainActionPoster>(g_holder->GetTerrainActorQueue());
    TerrainActionPoster::SetInstance(g_terrainPoster.get());
    return *g_holder;
}

void DestroyModGameInterface()
{
    // Unregisters only the instance made here; one that other code has installed since stays in
    // place.
    if (GameEventSys::Instance() == g_events.get())
    {
        GameEventSys::SetInstance(nullptr);
    }
    g_events.reset();
    if (TerrainActionPoster::Get() == g_terrainPoster.get())
    {
        TerrainActionPoster::SetInstance(nullptr);
    }
    // The poster goes before the holder, which owns the queue it was given.
    g_terrainPoster.reset();
    g_holder.reset();
}
