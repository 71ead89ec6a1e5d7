#pragma once

// One row of the extension tables: the kind's fixed id and class name, the flag set the table
// gives it, the blueprint test that decides whether an object gets one, and how it is made.
// The creator reads the object's blueprint, and when the test holds makes the extension; the
// controllers call only the creator.

#include <cstdint>
#include <memory>
#include <utility>

class EntityController;
class Extension;
class PropertyBagGroup;
class SquadController;

// An extension with the creator's flag (always true when there is one).
using ExtensionCreation = std::pair<std::unique_ptr<Extension>, bool>;

struct EntityExtensionEntry
{
    int32_t id;
    const char* name;
    uint32_t flagSet;
    // False for a null blueprint.
    bool (*test)(const PropertyBagGroup* blueprint);
    std::unique_ptr<Extension> (*make)(EntityController& controller,
                                       const EntityExtensionEntry& entry);

    ExtensionCreation Create(EntityController& controller) const;
};

struct SquadExtensionEntry
{
    int32_t id;
    const char* name;
    uint32_t flagSet;
    bool (*test)(const PropertyBagGroup* blueprint);
    std::unique_ptr<Extension> (*make)(SquadController& controller,
                                       const SquadExtensionEntry& entry);

    ExtensionCreation Create(SquadController& controller) const;
};
