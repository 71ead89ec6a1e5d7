/*
 * Builds an entity extension that answers its id, name and flag set from a table entry held by
 * reference, so the entry must outlive the extension.
 */
#include "game/gamemod/simulation/extensions/placeholderentityext.h"

PlaceholderEntityExt::PlaceholderEntityExt(EntityController& controller,
                                           const EntityExtensionEntry& entry)
    : EntityExtension(controller, EXTF_None), m_entry(entry)
{
}

std::unique_ptr<Extension> PlaceholderEntityExt::Make(EntityController& controller,
                                                      const EntityExtensionEntry& entry)
{
    return std::make_unique<PlaceholderEntityExt>(controller, entry);
}
