#include "game/gamemod/simulation/actions/registereffectactions.h"

#include <memory>

#include "game/gamemod/simulation/actions/actioninfo.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/damageaction.h"
#include "game/gamemod/simulation/actions/damageresistanceaction.h"
#include "game/gamemod/simulation/actions/damageupgradeaction.h"
#include "game/gamemod/simulation/actions/healaction.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"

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

void RegisterEffectActionCreators()
{
    Register<ApplyModifiersAction>();
    Register<DamageAction>();
    Register<DamageResistanceAction>();
    Register<DamageUpgradeAction>();
    Register<HealAction>();
    Register<ProbabilityActionInfo>();
    Register<RequirementAction>();
    Register<SetSimVarActionInfo>();
}
}  // namespace GameActions
