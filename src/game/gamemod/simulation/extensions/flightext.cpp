/*
 * Builds a stateless marker: the constructor passes EXTF_None to the base, and Make ignores the
 * table row because the class supplies its own id.
 */
#include "game/gamemod/simulation/extensions/flightext.h"

#include "game/gamemod/simulation/extensionids.h"

FlightExt::FlightExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

std::unique_ptr<Extension> FlightExt::Make(EntityController& controller,
                                           const EntityExtensionEntry&)
{
    return std::make_unique<FlightExt>(controller);
}

int32_t FlightExt::GetExtensionID() const
{
    return EXTID_Flight;
}
