#include "game/gamemod/simulation/actions/core/registergameactions.h"

#include <memory>

#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/actions/core/grantbonusattributepointsaction.h"
#include "game/gamemod/simulation/actions/core/grantexperienceaction.h"
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"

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
    Register<DelayActionInfo>();
    Register<GrantBonusAttributePointsAction>();
    Register<GrantExperienceAction>();
    Register<RepeatActionInfo>();
}
}  // namespace GameActions
