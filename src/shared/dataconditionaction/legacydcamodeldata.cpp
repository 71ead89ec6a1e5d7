/*
 * Points a model's conditions at its own declarations before refreshing the index that depends on
 * them.
 */
#include "shared/dataconditionaction/legacydcamodeldata.h"

namespace dca::legacy
{
void CompleteModelData(ModelData& model)
{
    model.conditions.SetBlueprint(&model.data);
    ConditionIndexRefresh(model.conditions);
}
}  // namespace dca::legacy
