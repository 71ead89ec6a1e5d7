#include "shared/dataconditionaction/dcamodeldata.h"

namespace dca
{
void CompleteModelData(ModelData& model)
{
    model.conditions.SetBlueprint(&model.data);
    ConditionIndexRefresh(model.conditions);
}
}  // namespace dca
