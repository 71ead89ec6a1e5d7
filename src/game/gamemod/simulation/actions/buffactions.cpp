/*
 * Turns template paths into actions and modifiers for the buff code, and logs a content error when
 * a chance wrapper or modifier cannot be made. Failures come back as null, so callers must test
 * the result. The two number helpers at the end cut values and do not round them.
 */
#include "game/gamemod/simulation/actions/buffactions.h"

#include <cmath>
#include <utility>

#include "engine/debug/content.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace BuffActions
{
namespace
{
}  // namespace

void Report(const std::string& source, const std::string& message)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(), "%s",
                          message.c_str());
}

// A null result is not reported here; the caller has to do that, as MakeChance does.
ActionInfo* CreateAction(const char* path)
{
    return ActionInfoRegistry::Global().CreateActionInfo(path, nullptr);
}

ActionInfo* MakeChance(float chance, ActionList subActions, const std::string& source,
                       const char* missing)
{
    // The cast also gives null when the path yields another type of action, so both failures share
    // one report.
    auto* probability =
        dynamic_cast<ProbabilityActionInfo*>(CreateAction(ProbabilityActionInfo::kTemplatePath));
    if (probability == nullptr)
    {
        Report(source, missing);
        return nullptr;
    }
    probability->probability = chance;
    probability->subActions = std::move(subActions);
    return probability;
}

const Modifier* MakeBuffModifier(const char* path, float value, int32_t application, int32_t usage,
                                 bool exclusive)
{
    ModifierManager* manager = ModifierManager::Instance();
    const FamilyManager* families = FamilyManager::Instance();
    Modifier::Definition definition;
    definition.value = value;
    definition.applicationType = application;
    definition.usageType = usage;
    definition.exclusive = exclusive;
    // Without a family manager the exclusive type is -1.
    definition.exclusiveType =
        families != nullptr
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeModifier), "tp_modifier")
            : -1;
    uint32_t kindIndex = 0;
    int32_t family = 0;
    const Modifier* modifier = nullptr;
    // FindModifierKind fills the kind and family, so the definition is complete only after it
    // succeeds.
    if (manager != nullptr && FindModifierKind(path, kindIndex, family))
    {
        definition.kindIndex = kindIndex;
        definition.targetFamily = family;
        modifier = manager->GetOrCreateModifier(definition, "", path);
    }
    // Covers a missing manager, an unknown path and a refusal by the manager alike.
    if (modifier == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, path,
                              "Cannot create modifier for (%s) with apply type (%d) and "
                              "target type (%d).",
                              path, application, usage);
    }
    return modifier;
}

int32_t Whole(float value)
{
    // 2.9 gives 2 and -2.9 gives -2; the value must fit in an int32_t.
    return static_cast<int32_t>(value);  // cut toward zero
}

float OneDecimal(float value)
{
    // 1.29 becomes 12.9, is cut to 12 and gives 1.2.
    return std::trunc(value * 10.0f) / 10.0f;
}
}  // namespace BuffActions
