/*
 * Loads an arrow outline's lists, textures and facing length, then checks the elements against the
 * textures in a second step. Both steps walk the lists by index through GetList, so one index
 * gives the list and its table name.
 */
#include "game/gamemod/simulation/propertybags/areaoutlinearrowbag.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey AreaOutlineArrowBag::kKey{"area_outline_arrow_bag"};

AreaOutlineElementList& AreaOutlineArrowBag::GetList(size_t index)
{
    // Must keep the order of kListNames: index 2 pairs shaftHeadElementList with
    // "shaft_head_element_list". The index isn't range-checked, so callers stay below kListCount.
    AreaOutlineElementList* lists[kListCount] = {&headElementList,      &shaftElementList,
                                                 &shaftHeadElementList, &headSecondaryElementList,
                                                 &shaftTailElementList, &baseElementList};
    return *lists[index];
}

void AreaOutlineArrowBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    for (size_t i = 0; i < kListCount; ++i)
    {
        ReadAreaOutlineElements(GetList(i), attributes, kListNames[i]);
    }
    ReadAreaOutlineTextures(textureList, attributes);
    prop::GetFloatWithDefault(attributes, "unit_facing_length", 0.0f, unitFacingLength);
}

void AreaOutlineArrowBag::PostLoadValidate(const PropertyBagGroup& group)
{
    for (size_t i = 0; i < kListCount; ++i)
    {
        ValidateAreaOutlineElements(GetList(i), textureList.size(), group.GetFilename().c_str(),
                                    kListNames[i]);
    }
}
