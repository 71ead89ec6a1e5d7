/*
 * Gives factories their defaults for the optional operations: both CloneObject overloads trace and
 * return null, PrecacheObject does nothing, and GetBlueprintName returns false with the name
 * untouched.
 */
#include "game/viz/vizfactory.h"

#include "engine/debug/trace.h"

namespace Viz
{
namespace
{
Object* CloneNotImplemented()
{
    dbTracef("Viz::Factory::CloneObject called. Method not implemented for Viz::Factory type!");
    return nullptr;
}
}  // namespace

Factory::~Factory() = default;

Object* Factory::CloneObject(Object* /*source*/, int32_t /*id*/, int32_t /*arg*/)
{
    return CloneNotImplemented();
}

Object* Factory::CloneObject(Object* /*source*/, int32_t /*id*/)
{
    return CloneNotImplemented();
}

void Factory::PrecacheObject(const char* /*name*/) {}

bool Factory::GetBlueprintName(Object* /*object*/, std::string& /*name*/)
{
    return false;
}
}  // namespace Viz
