#pragma once

// The game's side of the simulation core's engine interface: the game's entity and squad
// factories and an animator factory for the actors. One instance for the process; the
// factories exist between their Create and Destroy calls, which the application makes when it
// loads and unloads the game mod. The animator factory stays null unless one is installed: the
// actors then use the simulation's own (AnimatorFactory::Instance), on every machine.

#include <memory>

#include "engine/corvane/corvaneinterface.h"

class EntityFactoryImp;
class SquadFactoryImp;

class SimInterfaceImp : public CorvaneInterface
{
public:
    SimInterfaceImp();
    ~SimInterfaceImp() override;
    SimInterfaceImp(const SimInterfaceImp&) = delete;
    SimInterfaceImp& operator=(const SimInterfaceImp&) = delete;

    EntityFactory* GetEntityFactory() override;
    SquadFactory* GetSquadFactory() override;
    AnimatorFactoryInterface* GetAnimatorFactory() override { return m_animator; }

    // Set-up; a second Create keeps the factory there is.
    bool CreateEntityFactory();
    void DestroyEntityFactory();
    bool CreateSquadFactory();
    void DestroySquadFactory();
    // Another animator factory for the actors made from now on (null: the simulation's own).
    void SetAnimatorFactory(AnimatorFactoryInterface* animator);

private:
    std::unique_ptr<EntityFactoryImp> m_entityFactory;
    std::unique_ptr<SquadFactoryImp> m_squadFactory;
    AnimatorFactoryInterface* m_animator = nullptr;
};

SimInterfaceImp& GetSimInterfaceImp();
