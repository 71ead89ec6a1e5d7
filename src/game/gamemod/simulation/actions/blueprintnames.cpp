/*
 * Reads a name attribute under a byte limit, cuts a longer one and returns false to report the
 * cut.
 */
#include "game/gamemod/simulation/actions/blueprintnames.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

bool ReadBoundedName(const AttributesInterface& attributes, std::string_view name,
                     std::string_view defaultValue, size_t maxLength, std::string& out)
{
    // One extra is requested so an overlong name shows: with maxLength 8, size 9 is cut.
    prop::GetStringWithDefault(attributes, name, defaultValue, maxLength + 1, out);
    if (out.size() <= maxLength)
    {
        return true;
    }
    CutUtf8(out, maxLength);
    return false;
}
