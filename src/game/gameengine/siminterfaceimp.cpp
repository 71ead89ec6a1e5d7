/*
 * Owns the two factories handed to the simulation core and keeps the installed animator factory,
 * which it passes on to the entity factory.
 */
#include "game/gameengine/siminterfaceimp.h"

#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"

SimInterfaceImp::SimInterfaceImp() = default;

// Defined here, where both factory types are complete, because unique_ptr needs that to delete
// them.
SimInterfaceImp::~SimInterfaceImp() = default;

EntityFactory* SimInterfaceImp::GetEntityFactory()
{
    return m_entityFactory.get();
}

SquadFactory* SimInterfaceImp::GetSquadFactory()
{
    return m_squadFactory.get();
}

bool SimInterfaceImp::CreateEntityFactory()
{
    if (m_entityFactory == nullptr)
    {
        m_entityFactory = std::make_unique<EntityFactoryImp>();
        // Passes on what was installed earlier, so SetAnimatorFactory may be called before or
        // after this.
        m_entityFactory->SetAnimatorFactory(m_animator);
    }
    return true;
}

void SimInterfaceImp::DestroyEntityFactory()
{
    m_entityFactory.reset();
}

bool SimInterfaceImp::CreateSquadFactory()
{
    if (m_squadFactory == nullptr)
    {
        m_squadFactory = std::make_unique<SquadFactoryImp>();
    }
    return true;
}

void SimInterfaceImp::DestroySquadFactory()
{
    m_squadFactory.reset();
}

void SimInterfaceImp::SetAnimatorFactory(AnimatorFactoryInterface* animator)
{
    m_animator = animator;
    // A factory that already exists is updated too.
    if (m_entityFactory != nullptr)
    {
        m_entityFactory->SetAnimatorFactory(animator);
    }
}

SimInterfaceImp& GetSimInterfaceImp()
{
    static SimInterfaceImp s_instance;
    return s_instance;
}
