#pragma once

// How the game makes its squads and their controllers; the squad manager calls it. The
// defaults make a plain squad and a controller without extensions.

#include <cstdint>
#include <memory>

class PropertyBagGroup;
class Squad;
class SquadController;

class SquadFactory
{
public:
    virtual ~SquadFactory();
    virtual std::unique_ptr<Squad> CreateSquad(uint32_t id, const PropertyBagGroup* blueprint);
    virtual std::unique_ptr<SquadController> CreateController(Squad& squad);
};
