#pragma once

// The precache walk of the match load over what its blueprints use: the splat textures of the
// deformation actions in their action lists (composite descriptions visited child by child,
// in list order) and of their weapons' terrain hits, as keys of the process-wide Dictionary,
// appended in walk order (duplicates kept). The thread that runs the game load.

#include <vector>

#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;

class ActionPrecacheVisitor final : public IActionInfoCallback
{
public:
    explicit ActionPrecacheVisitor(std::vector<Dictionary::Key>& textureKeys)
        : m_textureKeys(textureKeys)
    {
    }
    bool Visit(const ActionInfo& info) override;

private:
    std::vector<Dictionary::Key>& m_textureKeys;
};

// Every description of the list, and their children.
void CollectSplatTextureKeys(const ActionList& list, std::vector<Dictionary::Key>& textureKeys);
// The splats of the terrain hit of a weapon blueprint's area effect; nothing for any other.
void CollectSplatTextureKeys(const PropertyBagGroup& blueprint,
                             std::vector<Dictionary::Key>& textureKeys);
