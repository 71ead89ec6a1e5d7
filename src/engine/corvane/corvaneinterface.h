#pragma once

// What the game gives the simulation core when it makes a world: its entity and squad
// factories and the animator factory its actors are made with. Null answers keep the core's
// defaults (the game's actors then use the simulation's own animator factory).

class AnimatorFactoryInterface;
class EntityFactory;
class SquadFactory;

class CorvaneInterface
{
public:
    virtual ~CorvaneInterface() = default;
    virtual EntityFactory* GetEntityFactory() { return nullptr; }
    virtual SquadFactory* GetSquadFactory() { return nullptr; }
    virtual AnimatorFactoryInterface* GetAnimatorFactory() { return nullptr; }
};
