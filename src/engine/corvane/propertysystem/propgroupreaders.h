#pragma once

// The readers of references from one blueprint to another: a group named by a string value,
// of the group type the reader expects. Groups exist (named and typed) before any is loaded,
// so a bag's Load may resolve references; it must not query their bags (that belongs in
// PostLoadValidate).

#include <cstdint>
#include <string_view>
#include <vector>

class AttributesInterface;
class PropertyBagGroup;

namespace prop
{
// Null for an absent or empty name. A name no group has, or whose group is of another type,
// gives a content error naming the file and the key, and null.
const PropertyBagGroup* GetPropertyBagGroup(const AttributesInterface& attributes,
                                            std::string_view name, int32_t expectedType);

// Appends, for each string entry of the table `tableName` in order, the group it names (as
// GetPropertyBagGroup reads it; entries naming no group are left out). The list is not cleared.
void LoadPropertyBagGroupList(AttributesInterface& attributes, std::string_view tableName,
                              int32_t expectedType, std::vector<const PropertyBagGroup*>& list);
}  // namespace prop
