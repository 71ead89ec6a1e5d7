/*
 * Builds the data tables first, then binds both condition collections to that blueprint and
 * indexes them.
 */
#include "shared/dataconditionaction/dcamodeldata.h"

namespace dca
{
void CompleteModelData(ModelData& model)
{
    model.data.BuildRuntimeTables();
    model.conditions.SetDataBP(&model.data);
    model.conditions.BuildIndex();
    model.behaviours.conditions.SetDataBP(&model.data);
    model.behaviours.conditions.BuildIndex();
}
}  // namespace dca
