/*
 * Answers editor queries about an animator blueprint's states and variables, and passes command
 * function switches on to SimVis. Both queries resolve the blueprint name through PrimaryDataBP,
 * then copy the data blueprint's entries into the caller's vector as text and numbers. The
 * resource reference must stay alive until that copying is done.
 */
#include "game/gameengine/gameenginedcainterface.h"

#include <cstdlib>

#include "engine/util/resource/refbase.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/simvis.h"
#include "shared/dataconditionaction/dcadata.h"

namespace
{
// The data blueprint of the blueprint's primary model: its first model entry, or for a
// blueprint of random entries only one of them picked with rand() (editor only: rand() is not
// the simulation's stream). Null when there is none; `holder` keeps the blueprint alive.
const dca::DataBP* PrimaryDataBP(const char* name, Inv::RefBase& holder)
{
    // A missing name, an empty one or an absent source all end as null, which the queries report
    // as false.
    const AnimatorBlueprintSource* source = AnimatorBlueprintSource::Instance();
    if (name == nullptr || *name == '\0' || source == nullptr)
    {
        return nullptr;
    }
    source->MakeAnimatorBlueprintRef(name, holder);
    // The reference may hold nothing or a resource of another type; the cast turns both into null.
    const auto* blueprint = dynamic_cast<const AnimatorBlueprint*>(holder.GetResourceData());
    if (blueprint == nullptr)
    {
        return nullptr;
    }
    const std::vector<AnimatorBlueprint::ModelEntry>& models = blueprint->GetModels();
    const std::vector<AnimatorBlueprint::ModelEntry>& randoms = blueprint->GetRandomModels();
    // Fixed models take precedence: random entries are considered just when this list is empty.
    if (!models.empty())
    {
        return GetModelDataBP(models.front().model);
    }
    if (randoms.empty())
    {
        return nullptr;
    }
    // The empty list was ruled out above, so the remainder is well defined: a draw of 7 among 3
    // entries picks index 1. Each call draws again, so two queries on the same blueprint can
    // answer from different entries.
    const size_t pick = static_cast<size_t>(std::rand()) % randoms.size();  // NOLINT: editor only
    return GetModelDataBP(randoms[pick].model);
}
}  // namespace

void AppendStateDefinitions(const dca::DataBP& data, std::vector<AnimatorStateDefinition>& out)
{
    for (const dca::DataBP::State& state : data.GetStates())
    {
        // The value list starts empty and is filled from the keys below, each turned into its
        // string.
        AnimatorStateDefinition definition{
            dca::GetString(state.name), dca::GetString(state.defaultValue), {}};
        for (const dca::Key value : state.values)
        {
            definition.values.emplace_back(dca::GetString(value));
        }
        out.push_back(std::move(definition));
    }
}

void AppendVariableDefinitions(const dca::DataBP& data,
                               std::vector<AnimatorVariableDefinition>& out)
{
    for (const dca::DataBP::Variable& variable : data.GetVariables())
    {
        out.push_back({dca::GetString(variable.name), variable.defaultValue, variable.minimum,
                       variable.maximum});
    }
}

void GameEngineDCAInterface::SetCommandFunctionOption(const char* name, uint8_t value)
{
    if (name != nullptr)
    {
        SimVis::SetCommandFunctionOption(name, value);
    }
}

bool GameEngineDCAInterface::GetAnimatorStates(const char* blueprint,
                                               std::vector<AnimatorStateDefinition>& out)
{
    // The holder is declared in this scope so that the blueprint, and the data pointer taken from
    // it, last until the definitions are copied.
    Inv::RefBase holder;
    const dca::DataBP* data = PrimaryDataBP(blueprint, holder);
    // On failure `out` is left as it was; on success the entries are added behind those already in
    // it, since nothing clears it.
    if (data == nullptr)
    {
        return false;
    }
    AppendStateDefinitions(*data, out);
    return true;
}

bool GameEngineDCAInterface::GetAnimatorVariables(const char* blueprint,
                                                  std::vector<AnimatorVariableDefinition>& out)
{
    // As in GetAnimatorStates, this reference has to outlive the use of the data pointer.
    Inv::RefBase holder;
    const dca::DataBP* data = PrimaryDataBP(blueprint, holder);
    if (data == nullptr)
    {
        return false;
    }
    AppendVariableDefinitions(*data, out);
    return true;
}

void GameEngineDCAInterface::SetInWorldStartup(uint8_t value)
{
    // Going through SetCommandFunctionOption gives every listed function the same value, so a
    // second call with another value overwrites the first for all of them.
    for (const char* name : kWorldStartupFunctions)
    {
        SetCommandFunctionOption(name, value);
    }
}
