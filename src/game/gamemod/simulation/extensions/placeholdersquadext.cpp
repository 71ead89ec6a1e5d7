/*
 * The squad counterpart of the entity placeholder: Make builds it from its table entry, and the
 * base is given no creation flags whatever the entry says.
 */
#include "game/gamemod/simulation/extensions/placeholdersquadext.h"

PlaceholderSquadExt::PlaceholderSquadExt(SquadController& controller,
                                         const SquadExtensionEntry& entry)
    : SquadExtension(controller, EXTF_None), m_entry(entry)
{
}

std::unique_ptr<Extension> PlaceholderSquadExt::Make(SquadController& controller,
                                                     const SquadExtensionEntry& entry)
{
    return std::make_unique<PlaceholderSquadExt>(controller, entry);
}
