/*
 * Supplies the answers used while no blueprint database is installed: no bag, the caller's
 * fallback, or an empty result. Instance picks between the installed object and a shared default
 * on each call, so a reference kept from before SetInstance still leads to the earlier object.
 */
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
// Not owned: the installer must reset it through SetInstance before destroying the object, or
// Instance would return a dangling reference.
const BlueprintAccess* s_installed = nullptr;
}  // namespace

bool BlueprintAccess::HasBag(const PropertyBagGroup*, std::string_view) const
{
    return false;
}

float BlueprintAccess::GetValue(const PropertyBagGroup*, std::string_view, std::string_view,
                                float fallback) const
{
    return fallback;
}

float BlueprintAccess::GetTuningValue(std::string_view, std::string_view, float fallback) const
{
    return fallback;
}

std::vector<int32_t> BlueprintAccess::GetIndexList(const PropertyBagGroup*, std::string_view,
                                                   std::string_view) const
{
    return {};
}

TurnPlan BlueprintAccess::GetTurnPlan(const PropertyBagGroup*) const
{
    return {};
}

const PostureLocomotionTable* BlueprintAccess::GetPostureLocomotion(const PropertyBagGroup*) const
{
    return nullptr;
}

SquadLoadout BlueprintAccess::GetSquadLoadout(const PropertyBagGroup*) const
{
    return {};
}

const BlueprintAccess& BlueprintAccess::Instance()
{
    // Built on the first call and kept until exit, so Instance has something to return at any
    // time.
    static const BlueprintAccess s_default;
    return s_installed != nullptr ? *s_installed : s_default;
}

void BlueprintAccess::SetInstance(const BlueprintAccess* access)
{
    s_installed = access;
}

const PropertyBagGroup* BlueprintAccess::GetNamedBlueprint(const PropertyBagGroup*,
                                                           std::string_view, std::string_view) const
{
    return nullptr;
}
