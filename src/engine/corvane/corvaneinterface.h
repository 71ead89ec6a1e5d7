#pragma once

// What the game gives the simulation core when it makes a world: its entity and squad
// factories and the presentation's animator factory. Null answers keep the core's defaults
// (a headless run has no animator factory).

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
