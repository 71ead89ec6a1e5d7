/*
 * Collects a squad's possible names by probing numbered keys from 1 upwards.
 */
#include "game/gamemod/simulation/propertybags/squadnamebag.h"

#include "engine/debug/format.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadNameBag::kKey{"squad_name_bag"};

void SquadNameBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // No more names can be present than the table has entries.
    const size_t limit = attributes.GetChildCount();
    for (size_t n = 1; n <= limit; ++n)
    {
        // The number is padded to two digits: 1 gives "name_01", 100 gives "name_100". A gap ends
        // the scan, so "name_03" is not reached when "name_02" is absent.
        const std::string key = db::Format("name_%02d", static_cast<int32_t>(n));
        if (!attributes.HasValue(key))
        {
            break;
        }
        const LocString name = prop::GetLocString(attributes, key);
        if (!name.IsEmpty())
        {
            AddName(name);
        }
    }
}

void SquadNameBag::AddName(const LocString& name)
{
    names.push_back(name);
}
