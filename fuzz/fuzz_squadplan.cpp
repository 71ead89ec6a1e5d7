// Fuzz target: squad plan blueprints from a fuzzed blueprint text. Every top-level table of the
// parsed file is loaded as a plan bag (twice, as a reload does) and validated; every step
// template name of it is also given to the step registry. Loading must never fail on any tree;
// each kept step has a known kind, every countdown and speed range is ordered, and a goto never
// names a phase below -1.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "game/gamemod/simulation/propertybags/squadplanbag.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(const SquadPlanStateInfo& step)
{
    bool ok = step.GetKind() >= 0 && step.GetKind() < PSK_Count;
    if (const auto* delay = dynamic_cast<const PlanStateDelayInfo*>(&step))
    {
        ok = ok && delay->countdown.maxTicks >= delay->countdown.minTicks;
    }
    if (const auto* melee = dynamic_cast<const PlanStateMeleeInfo*>(&step))
    {
        ok = ok && melee->countdown.maxTicks >= melee->countdown.minTicks;
    }
    if (const auto* away = dynamic_cast<const PlanStateMoveAwayInfo*>(&step))
    {
        ok = ok && away->speedMax >= away->speedMin;
    }
    if (const auto* cover = dynamic_cast<const PlanStateMoveNearCoverInfo*>(&step))
    {
        ok = ok && cover->speedMax >= cover->speedMin;
    }
    if (const auto* move = dynamic_cast<const PlanStateMaleableMoveInfo*>(&step))
    {
        ok = ok && move->speedMax >= move->speedMin &&
             move->maxOrderDelayTicks >= move->minOrderDelayTicks && move->distanceType >= 0 &&
             move->distanceType <= 5;
    }
    if (const auto* jump = dynamic_cast<const PlanStateGotoInfo*>(&step))
    {
        ok = ok && jump->nextPhase >= -1;
    }
    if (!ok)
    {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (GameActions::RegisterActionCreators(), true);
    (void)registered;
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(std::string_view(reinterpret_cast<const char*>(data), size), tree, error))
    {
        return 0;
    }
    {
        const PropertyBagGroup group("fuzz\\plan", "fuzz\\plan", 26, 0);
        const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
        for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
        {
            SquadPlanBag bag;
            for (int load = 0; load < 2; ++load)
            {
                AttributesInterface attributes(tree, group.GetFilename());
                attributes.EnterChild(i);
                bag.Load(attributes, group);
                attributes.LeaveTable();
            }
            bag.PostLoadValidate(group);
            for (const SquadPlanPhase& phase : bag.GetPhaseList())
            {
                for (const auto& step : phase.steps)
                {
                    Check(*step);
                }
            }
            // The registry on whatever text the children hold.
            AttributesInterface names(tree, group.GetFilename());
            names.EnterChild(i);
            for (size_t c = 0; c < names.GetChildCount() && c < 16; ++c)
            {
                std::string text;
                if (names.GetChildString(c, text, 300))
                {
                    if (const auto info = CreatePlanStateInfo(text.c_str()))
                    {
                        Check(*info);
                    }
                }
            }
            names.LeaveTable();
        }
    }
    ActionInfoRegistry::Global().DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
