#pragma once

// The data-condition-action data a model file carries: its actions ('ACTC'), behaviours
// ('BBPC'), data blueprint ('DTBP') and the keyed conditions of its mesh selectors ('CNBP').
// CompleteModelData finishes them once the model is read: the data blueprint's runtime
// tables, the conditions' data blueprint and indexes.

#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/dataconditionaction/dcadata.h"

namespace dca
{
struct ModelData
{
    ActionContainer actions;
    BehaviourBPContainer behaviours;
    DataBP data;
    ConditionCollectionBP conditions;  // by mesh-selector index
};

void CompleteModelData(ModelData& model);
}  // namespace dca
