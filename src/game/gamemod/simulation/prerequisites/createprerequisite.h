#pragma once

// Turning one entry of a requirement table into a requirement: the kind dispatch by template
// name (or, for the ratio kind, by the entry's values), then the reasons and the UI name that
// every requirement carries.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class AttributesInterface;
class Prerequisite;

// Requirements inside composite requirements nest at most this deep (a top-level entry is
// level 1); a deeper entry gets a content warning and is left out, the rest loads.
constexpr uint32_t kMaxPrerequisiteNesting = 32;

// The requirement of entry `index` of the current table, or null for an entry without a
// template or with "requirements\required_none". An unknown template is a content error naming
// the file, the table and the entry; it gives a requirement that is never met, so the item it
// guards stays locked.
std::shared_ptr<Prerequisite> CreateRequirement(size_t index, AttributesInterface& attributes);
// The same for the requirement written as the table `tableName` of the current table (a part
// of a composite requirement); null without that table.
std::shared_ptr<Prerequisite> CreateNestedPrerequisite(std::string_view tableName,
                                                       AttributesInterface& attributes);

// The text `key` of the current entry when it fits in `maxLength` characters; a longer text is
// refused (false), never cut to another name. Absent: empty and true.
bool ReadPrerequisiteName(const AttributesInterface& attributes, std::string_view key,
                          size_t maxLength, std::string& out);

// The reason mask of the current entry's "reason" text: bit 0 when it contains "usage", bit 1
// "display", bit 2 "produce" (ignoring case); -1 when it is absent or has none of them.
int32_t ParseRequirementReasons(const AttributesInterface& attributes);
