#include "engine/corvane/entity/entitycontroller.h"

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"

Entity& EntityExtension::GetEntity() const
{
    return m_controller.GetEntity();
}

EntityController::EntityController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics)
    : m_entity(entity), m_dynamics(std::move(dynamics))
{
}

EntityController::~EntityController()
{
    m_dynamics.reset();
}

uint32_t EntityController::GetID() const
{
    return m_entity.GetID();
}

void EntityController::Simulate()
{
    if (m_dynamics == nullptr)
    {
        return;
    }
    m_dynamics->Simulate();
    SendModEvent(ModEvent(ModEvent::ModEvent_DynamicsComplete));
}

bool EntityController::NeedsSimulate() const
{
    return m_dynamics != nullptr && m_dynamics->NeedsSimulate();
}

void EntityController::Restore() {}

void EntityController::OnAddToPathfinding()
{
    if (m_dynamics != nullptr)
    {
        m_dynamics->ResetMovement();
        m_dynamics->OnAddWorld();
    }
}

void EntityController::OnRemoveFromPathfinding()
{
    if (m_dynamics != nullptr)
    {
        m_dynamics->OnRemWorld();
    }
}

void EntityController::PreStep()
{
    if (NeedsSimulate())
    {
        Simulate();
    }
}

void EntityController::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("EntityController");
    static const Dictionary::Key s_dynamics = keyedCRCEntry::s_dictionary.GetKey("EntityDynamics");

    PushCRCSection(block, s_section);
    ControllerBase::GetSyncToken(block);
    if (m_dynamics != nullptr && g_World != nullptr &&
        g_World->SyncCheckingLevel() == SimManager::SCL_High)
    {
        PushCRCSection(block, s_dynamics);
        m_dynamics->GetSyncToken(block);
        PopCRCSection(block);
    }
    PopCRCSection(block);
}
