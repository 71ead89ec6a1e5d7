/*
 * Fills an entity's marker lists from the marker file of its art, then gives combat slots their
 * ids and groups. Load sorts the slots by name before numbering them, so an index is always a
 * position in the list. PostLoadValidate relies on those indices when it names each group after
 * its first slot. GetSlotMarker looks slots up by the same index.
 */
#include "game/gamemod/simulation/propertybags/markerextinfo.h"

#include <algorithm>
#include <cstring>

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"
#include "game/gamemod/simulation/propertybags/markerfile.h"

const PropertyBagKey MarkerExtInfo::kKey{"marker_ext"};

namespace
{

// Byte-wise comparison of the marker names' texts.
bool CompareMarkerNames(const SlotMarker& a, const SlotMarker& b)
{
    const Dictionary& dictionary = Dictionary::Instance();
    return std::strcmp(dictionary.GetString(a.name), dictionary.GetString(b.name)) < 0;
}

// The marker's local Y axis turned by its orientation, normalised.
Math::Vector3f UpDirection(const Math::Quaternionf& q)
{
    // This is the second column of the quaternion's rotation matrix; the identity orientation
    // gives (0, 1, 0).
    const Math::Vector3f up{2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                            2.0f * (q.y * q.z + q.w * q.x)};
    return Math::Normalized(up);
}
}  // namespace

void MarkerExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    const EntityExtInfo* entity = FindLoadedBag<EntityExtInfo>(group);
    // Without an entity bag the art name is empty, and the load is still attempted with it.
    const std::string artName = entity != nullptr ? entity->artName : std::string();
    if (!LoadMarkerFile(*this, attributes, artName))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Markers,
                              attributes.GetRelativeName().c_str(),
                              "Could not load marker file '%s.marker'!", artName.c_str());
        return;
    }
    // The stable sort keeps slots with equal names in the order they were read, so their indices
    // are repeatable.
    std::stable_sort(slotMarkers.begin(), slotMarkers.end(), CompareMarkerNames);
    for (size_t i = 0; i < slotMarkers.size(); ++i)
    {
        slotMarkers[i].index = static_cast<uint32_t>(i);
    }
}

void MarkerExtInfo::PostLoadValidate(const PropertyBagGroup&)
{
    for (size_t p = 0; p < slotMarkers.size(); ++p)
    {
        SlotMarker& first = slotMarkers[p];
        // Anything other than -1 means an earlier slot has already claimed this one.
        if (first.group != -1)
        {
            continue;
        }
        first.group = static_cast<int32_t>(first.index);
        const Math::Vector3f up = UpDirection(first.orientation);
        for (size_t q = p + 1; q < slotMarkers.size(); ++q)
        {
            SlotMarker& other = slotMarkers[q];
            if (other.group != -1)
            {
                continue;
            }
            const float dx = other.position.x - first.position.x;
            const float dz = other.position.z - first.position.z;
            // Slots are compared with the group's first slot, not with each other. At x = 0, 0.8
            // and 1.6 the first two share a group and the third starts its own. Height is ignored.
            if (dx * dx + dz * dz <= 1.0f && Math::Dot(up, UpDirection(other.orientation)) == 1.0f)
            {
                other.group = first.group;
            }
        }
    }
}

const SlotMarker* MarkerExtInfo::GetSlotMarker(uint32_t index) const
{
    // The pointer refers into the list, so it must not be kept across Clear or another load.
    return index < slotMarkers.size() ? &slotMarkers[index] : nullptr;
}

void MarkerExtInfo::Clear()
{
    slotMarkers.clear();
    constructionSynchPoints.clear();
    remnantObjects.clear();
    humanSpawnPoints.clear();
    vehicleSpawnPoints.clear();
    syncKillMarkers.clear();
    otherMarkers.clear();
}
