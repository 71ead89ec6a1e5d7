#include "game/gamemodui/hintpointmanager.h"

#include <algorithm>
#include <mutex>

#include "game/gamemodui/bindings/bindingbuildtech.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/modui.h"

namespace
{
// The build-tech binding of the running in-game interface, or null.
BindingBuildTech* FindBuildTechBinding()
{
    ModUI* ui = ModUI::Instance();
    BindingHost* host = ui != nullptr ? ui->GetBindingHost() : nullptr;
    return host != nullptr
               ? dynamic_cast<BindingBuildTech*>(host->GetFieldBinding(BindingHostField::BuildTech))
               : nullptr;
}
}  // namespace

HintPointManager& HintPointManager::Instance()
{
    static HintPointManager manager;
    return manager;
}

HintPointManager::BlueprintHintList* HintPointManager::FindList(int32_t type)
{
    return type >= 0 && type < kBlueprintHintTypes ? &m_blueprintHints[static_cast<size_t>(type)]
                                                   : nullptr;
}

void HintPointManager::SetBlueprintHint(int32_t type, const PropertyBagGroup* blueprint,
                                        float seconds)
{
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        BlueprintHintList* list = FindList(type);
        if (list == nullptr || blueprint == nullptr)
        {
            return;
        }
        auto at = std::find_if(list->begin(), list->end(),
                               [blueprint](const BlueprintHint& hint)
                               { return hint.blueprint == blueprint; });
        if (at != list->end())
        {
            at->seconds = seconds;
        }
        else
        {
            list->push_back({blueprint, seconds});
        }
    }
    if (BindingBuildTech* buildTech = FindBuildTechBinding())
    {
        buildTech->SetNeedsRefresh();
    }
}

bool HintPointManager::HasBlueprintHint(int32_t type, const PropertyBagGroup* blueprint) const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (type < 0 || type >= kBlueprintHintTypes || blueprint == nullptr)
    {
        return false;
    }
    const BlueprintHintList& list = m_blueprintHints[static_cast<size_t>(type)];
    return std::any_of(list.begin(), list.end(),
                       [blueprint](const BlueprintHint& hint)
                       { return hint.blueprint == blueprint; });
}

void HintPointManager::RemoveBlueprintHint(int32_t type, const PropertyBagGroup* blueprint)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    BlueprintHintList* list = FindList(type);
    if (list == nullptr)
    {
        return;
    }
    list->erase(std::remove_if(list->begin(), list->end(),
                               [blueprint](const BlueprintHint& hint)
                               { return hint.blueprint == blueprint; }),
                list->end());
}
