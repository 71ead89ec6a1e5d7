#pragma once

// Reading the mod's races into the match set-up from the race blueprints of the blueprint
// database (group type 4, "race_bag"), in group id order, which is the order of their sorted
// names (docs/formats/attrib.md, "Race blueprints").

#include <cstddef>

class ModSetup;
class PropertyBagGroupManager;

class RaceBlueprintLoader
{
public:
    static constexpr size_t kMaxHeroes = 32;

    RaceBlueprintLoader() = delete;

    // Adds every race blueprint with a usable id, with its economy; a race without an id (255), or
    // whose id an earlier race took, is left out with a content error naming its file. Heroes past
    // the 32nd are left out with a content message. Returns the number of races added.
    static size_t LoadRaces(ModSetup& setup, const PropertyBagGroupManager& blueprints);
};
