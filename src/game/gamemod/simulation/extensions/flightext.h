#pragma once

// Marks a flying unit (entity extension 31, on entities whose blueprint has "flight_ext"). It
// keeps nothing: the flight itself is the unit's flight dynamics, which fly over the pathfinding
// maps in the flying layer at a height above the terrain. It takes no commands, writes only the
// base's sync entries and saves nothing.

#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class FlightExt final : public EntityExtension
{
public:
    explicit FlightExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "FlightExt"; }
};
