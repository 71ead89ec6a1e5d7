#pragma once

// What the game gives the simulation core when it makes a world: its entity and squad
// factories. Null answers keep the core's defaults.

class EntityFactory;
class SquadFactory;

class CorvaneInterface
{
public:
    virtual ~CorvaneInterface() = default;
    virtual EntityFactory* GetEntityFactory() { return nullptr; }
    virtual SquadFactory* GetSquadFactory() { return nullptr; }
};
