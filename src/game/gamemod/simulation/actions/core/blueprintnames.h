#pragma once

// Names read from blueprint data into bounded buffers: a text longer than its buffer is
// refused rather than cut, so that it never turns into a shorter, different name.

#include <cstddef>
#include <string>
#include <string_view>

class AttributesInterface;
class PropertyBagGroup;

// The text value `name` when it is at most `maxLength` bytes (true). A longer one is refused:
// false, with its first `maxLength` bytes in `out` for messages. Absent: `defaultValue`, true;
// not a text: `defaultValue` with the reader's warning, true.
bool ReadBoundedName(const AttributesInterface& attributes, std::string_view name,
                     std::string_view defaultValue, size_t maxLength, std::string& out);

// The blueprint group the text value `key` names (at most `maxLength` bytes read), or null:
// for an absent or empty name, and with the content warning "Could not find the entity
// blueprint for <name>" for a name that names no group.
const PropertyBagGroup* ReadNamedBlueprint(const AttributesInterface& attributes, const char* key,
                                           size_t maxLength);
