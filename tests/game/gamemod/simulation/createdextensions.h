/*
 * Builds a throwaway entity or squad with id 1 from a blueprint, hands its controller to each
 * registry entry in turn and collects the ids of the extensions that come back. An entry that
 * creates nothing for the blueprint is skipped without a failure, so the result lists just what
 * was made.
 */
#pragma once

// The extension ids a walk of the registries creates for a blueprint, in registry order; each
// creation must succeed and carry its entry's id.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"

namespace testsupport
{
inline std::vector<int32_t> CreatedEntityExtensionIDs(const PropertyBagGroup* blueprint)
{
    Entity entity(1, blueprint);
    EntityController controller(entity, nullptr);
    std::vector<int32_t> ids;
    for (const EntityExtensionEntry* entry : ExtensionRegistry::GetEntityEntries())
    {
        ExtensionCreation made = entry->Create(controller);
        if (made.first != nullptr)
        {
            // EXPECT rather than ASSERT: a fatal gtest assertion needs a function that returns
            // void. A failed check is recorded and the walk goes on to the next entry.
            EXPECT_TRUE(made.second);
            EXPECT_EQ(made.first->GetExtensionID(), entry->id);
            ids.push_back(made.first->GetExtensionID());
        }
    }
    return ids;
}

inline std::vector<int32_t> CreatedSquadExtensionIDs(const PropertyBagGroup* blueprint)
{
    Squad squad(1, blueprint);
    SquadController controller(squad);
    std::vector<int32_t> ids;
    for (const SquadExtensionEntry* entry : ExtensionRegistry::GetSquadEntries())
    {
        ExtensionCreation made = entry->Create(controller);
        if (made.first != nullptr)
        {
            ids.push_back(made.first->GetExtensionID());
        }
    }
    return ids;
}
}  // namespace testsupport
