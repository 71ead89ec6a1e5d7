#pragma once

// The named points of an entity's art ("marker_ext", group type 0, not required): combat slots
// and entrances of holds, construction synch points, remnant objects, spawn points, sync-kill
// points and any other markers. The blueprint writes none of them; the bag takes them from the
// marker file of the entity's art (markerfile.h), read when the bag loads:
//
//   marker_ext = {}
//
// After loading, the slot list is in name order with each record's index its position; after
// every group has loaded, slot markers standing together (at most 1 apart horizontally, the
// same up direction) share a group named by the index of the first of them.

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"

// A combat slot or an entrance of a hold.
struct SlotMarker
{
    uint32_t index = 0;  // the slot id: its position in the slot list
    Dictionary::Key name;
    Dictionary::Key subtype;
    Math::Quaternionf orientation;
    Math::Vector3f position;
    std::array<bool, 2> holdFlags{};  // kept by the hold's slot handling; false when read
    bool entrance = false;            // an "entrance" marker rather than a "combat slot"
    int32_t destructionLevel = -1;
    int32_t fieldOfFire = 0;
    int32_t group = -1;  // -1 until validation
};

// Any other marker.
struct MarkerRecord
{
    Dictionary::Key name;
    Math::Quaternionf orientation;
    Math::Vector3f position;
    Dictionary::Key type;
    Dictionary::Key subtype;
    int32_t fieldOfFire = 0;
    int32_t destructionLevel = -1;
};

class MarkerExtInfo final : public PropertyBagTemplate<MarkerExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // Null when the index is not below the number of slot markers.
    const SlotMarker* GetSlotMarker(uint32_t index) const;
    // Empties every list.
    void Clear();

    PropertyBagVector<SlotMarker> slotMarkers;
    PropertyBagVector<MarkerRecord> constructionSynchPoints;
    PropertyBagVector<MarkerRecord> remnantObjects;
    PropertyBagVector<MarkerRecord> humanSpawnPoints;
    PropertyBagVector<MarkerRecord> vehicleSpawnPoints;
    PropertyBagVector<MarkerRecord> syncKillMarkers;
    PropertyBagVector<MarkerRecord> otherMarkers;
};
