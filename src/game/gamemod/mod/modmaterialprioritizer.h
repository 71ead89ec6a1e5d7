#pragma once

// The game's material priorities: the "priority" of the material blueprint "Material\<name>"
// of the blueprint database.

#include "game/gamemod/mod/modme.h"

class ModMaterialPrioritizer final : public ModME::MaterialPrioritizer
{
public:
    // 0 for an empty name, a material without blueprint or no database; a priority outside
    // 0 to 255 gives 255.
    int GetPriority(std::string_view materialName) const override;
};
