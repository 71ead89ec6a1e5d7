/*
 * Reads names from blueprint attributes under a byte limit. One reader tells its caller when a
 * text is too long; the other looks up the named group and logs a failed lookup.
 */
#include "game/gamemod/simulation/actions/core/blueprintnames.h"

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

bool ReadBoundedName(const AttributesInterface& attributes, std::string_view name,
                     std::string_view defaultValue, size_t maxLength, std::string& out)
{
    // One byte more than the limit is asked for, so an overlong text shows: with a limit of 31, a
    // 40-byte text arrives as 32 bytes and fails the size test.
    prop::GetStringWithDefault(attributes, name, defaultValue, maxLength + 1, out);
    if (out.size() <= maxLength)
    {
        return true;
    }
    CutUtf8(out, maxLength);
    return false;
}

const PropertyBagGroup* ReadNamedBlueprint(const AttributesInterface& attributes, const char* key,
                                           size_t maxLength)
{
    std::string name;
    prop::GetStringWithDefault(attributes, key, "", maxLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // An empty name leaves before the lookup, so an absent key logs no error.
    if (name.empty())
    {
        return nullptr;
    }
    const PropertyBagGroup* found = groups != nullptr ? groups->GetGroup(name) : nullptr;
    if (found == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Could not find the entity blueprint for %s", name.c_str());
    }
    return found;
}
