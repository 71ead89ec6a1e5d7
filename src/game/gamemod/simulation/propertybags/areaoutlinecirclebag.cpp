/*
 * Loads a ring outline: its alignment word becomes a constant, its rotation rate is converted from
 * degrees to radians, and the shared area outline readers fill the elements and textures.
 * PostLoadValidate relies on Load having filled both lists, since texture indices are checked
 * against the texture count.
 */
#include "game/gamemod/simulation/propertybags/areaoutlinecirclebag.h"

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey AreaOutlineCircleBag::kKey{"area_outline_circle_bag"};

void AreaOutlineCircleBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    std::string alignment;
    prop::GetStringWithDefault(attributes, "element_alignment", "outside", 127, alignment);
    if (base::EqualsNoCase(alignment, "outside"))
    {
        elementAlignment = kAlignOutside;
    }
    else if (base::EqualsNoCase(alignment, "center"))
    {
        elementAlignment = kAlignCenter;
    }
    else if (base::EqualsNoCase(alignment, "inside"))
    {
        elementAlignment = kAlignInside;
    }
    else
    {
        // An unknown word is reported but doesn't stop the load; the outline falls back to the
        // same alignment a missing entry gets.
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Unknown element alignment enum '%s'.", alignment.c_str());
        elementAlignment = kAlignOutside;
    }
    ReadAreaOutlineElements(elementList, attributes, "element_list");
    float degreesPerSecond = 0.0f;
    prop::GetFloatWithDefault(attributes, "rotation_rate", 0.0f, degreesPerSecond);
    // The blueprint value 10 ends up as about 0.1745 radians per second.
    rotationRate = DegreesToRadians()(degreesPerSecond);
    ReadAreaOutlineTextures(textureList, attributes);
}

void AreaOutlineCircleBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateAreaOutlineElements(elementList, textureList.size(), group.GetFilename().c_str(), {});
}
