/*
 * Builds the impass bit mask from six named flags and also reads the table into m_values, which
 * serves lookups by name.
 */
#include "game/gamemod/simulation/propertybags/impassextinfo.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey ImpassExtInfo::kKey{"impass_ext"};

void ImpassExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    struct Flag
    {
        const char* key;
        uint8_t bit;
    };
    static constexpr Flag kFlags[] = {{"land", 0x20},         {"light_crush", 0x08},
                                      {"medium_crush", 0x04}, {"heavy_crush", 0x02},
                                      {"cant_build", 0x80},   {"jumper", 0x10}};
    m_values.Read(attributes);
    flags = 0;
    for (const Flag& flag : kFlags)
    {
        // A flag left out counts as set: jumper = false and cant_build = false leave 0x20 | 0x08 |
        // 0x04 | 0x02, which is 0x2E.
        bool set = true;
        prop::GetBoolWithDefault(attributes, flag.key, true, set);
        flags = static_cast<uint8_t>(flags | (set ? flag.bit : 0));
    }
    if (flags == 0)
    {
        prop::Warning(attributes, "'impass_ext' has no impass flags!");
    }
}
