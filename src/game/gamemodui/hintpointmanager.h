#pragma once

// The process's hint points: what scenario scripts point the player at. This holds the
// blueprint hints, three lists by hint type (0 to 2) of {blueprint, remaining seconds}, which
// highlight the HUD button that offers the blueprint; the build-tech binding reads type 2 for
// its squad slots. Every operation takes the manager's lock, since scripts may call from
// other threads than the UI's.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/platform/recursivemutex.h"

class PropertyBagGroup;

class HintPointManager
{
public:
    static constexpr int32_t kBlueprintHintTypes = 3;

    // Created on first use, destroyed at exit.
    static HintPointManager& Instance();

    // Updates the seconds of the blueprint's entry in the list of the type, or appends an
    // entry; then marks the build-tech binding for refresh. Nothing for a type outside 0 to 2
    // or a null blueprint.
    void SetBlueprintHint(int32_t type, const PropertyBagGroup* blueprint, float seconds);
    // Whether the list of the type has an entry for the blueprint.
    bool HasBlueprintHint(int32_t type, const PropertyBagGroup* blueprint) const;
    // Erases the blueprint's entry from the list of the type; nothing when there is none.
    void RemoveBlueprintHint(int32_t type, const PropertyBagGroup* blueprint);

private:
    struct BlueprintHint
    {
        const PropertyBagGroup* blueprint = nullptr;
        float seconds = 0.0f;
    };
    using BlueprintHintList = std::vector<BlueprintHint>;

    HintPointManager() = default;
    BlueprintHintList* FindList(int32_t type);

    mutable Plat::RecursiveMutex m_mutex;
    std::array<BlueprintHintList, kBlueprintHintTypes> m_blueprintHints;
};
