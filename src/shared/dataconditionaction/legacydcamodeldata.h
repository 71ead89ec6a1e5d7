#pragma once

// The data-condition-action data a model file carries: its actions ('ACTC'), behaviours
// ('BBPC'), variable declarations ('DTBP') and the keyed conditions of its mesh selectors.
// CompleteModelData finishes them once the model is read.

#include "shared/dataconditionaction/legacydcaactioncontainer.h"
#include "shared/dataconditionaction/legacydcabehaviour.h"
#include "shared/dataconditionaction/legacydcacondition.h"
#include "shared/dataconditionaction/legacyvariableset.h"

namespace dca::legacy
{
struct ModelData
{
    ActionContainer actions;
    BehaviourData behaviours;
    DataBlueprint data;
    ConditionTable conditions;  // by mesh-selector index
};

// Points the keyed conditions at the model's declarations and brings their index up to date.
void CompleteModelData(ModelData& model);
}  // namespace dca::legacy
