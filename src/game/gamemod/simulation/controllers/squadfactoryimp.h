#pragma once

// The game's squad factory: a squad whose blueprint lacks a bag every squad needs is refused
// (traced, no squad); every other squad gets a ModSquadController.

#include "engine/corvane/squad/squadfactory.h"

class SquadFactoryImp : public SquadFactory
{
public:
    std::unique_ptr<Squad> CreateSquad(uint32_t id, const PropertyBagGroup* blueprint) override;
    std::unique_ptr<SquadController> CreateController(Squad& squad) override;

    // The load-time check of a squad blueprint: false, with a content error naming the
    // blueprint and the bag, when a required bag is missing.
    static bool ValidateBlueprint(const PropertyBagGroup& blueprint);
};
