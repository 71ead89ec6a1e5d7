#pragma once

// The stand-in of a entity extension kind whose class comes later: it carries the kind's id,
// class name and flag set, and no behaviour, so that QI and the id order are right from the
// start. The table's flag set is kept here; the core's creation flags stay at none.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class PlaceholderEntityExt : public EntityExtension
{
public:
    PlaceholderEntityExt(EntityController& controller, const EntityExtensionEntry& entry);

    // The table's make function.
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override { return m_entry.id; }
    const char* GetName() const override { return m_entry.name; }
    uint32_t GetFlagSet() const { return m_entry.flagSet; }

private:
    const EntityExtensionEntry& m_entry;
};
