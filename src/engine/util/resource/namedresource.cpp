/*
 * Turns null names into empty ones; the constructor, unlike SetName, does not call OnSetName.
 */
#include "engine/util/resource/namedresource.h"

namespace Inv
{
NamedResource::NamedResource(const char* name) : m_name(name ? name : "") {}

NamedResource::~NamedResource() = default;

void NamedResource::SetName(const char* name)
{
    m_name = name ? name : "";
    OnSetName(m_name.c_str());
}
}  // namespace Inv
