/*
 * A new record starts pending, with no data and no references.
 */
#include "engine/util/resource/resource.h"

#include <utility>

namespace Inv
{
Resource::Resource(std::string name, ResourceTypeInfo* type, bool hidden)
    : m_name(std::move(name)), m_type(type), m_hidden(hidden)
{
}
}  // namespace Inv
