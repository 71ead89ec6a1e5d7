#include "game/gamemod/simulation/actions/registergameactions.h"

#include <memory>

#include "game/gamemod/simulation/actions/grantbonusattributepointsaction.h"
#include "game/gamemod/simulation/actions/grantexperienceaction.h"

namespace GameActions
{
namespace
{
template <class Description>
void Register()
{
    ActionInfoRegistry::RegisterCreator(Description::kTemplatePath,
                                        [] { return std::make_unique<Description>(); });
}
}  // namespace

void RegisterActionCreators()
{
    // RegisterCreator refuses a path that has its creator already, so a second call changes
    // nothing.
    Register<GrantBonusAttributePointsAction>();
    Register<GrantExperienceAction>();
}
}  // namespace GameActions
