// Fuzz target: action lists from a fuzzed blueprint text. Every top-level table of the parsed
// file is loaded as an action list (composite descriptions load theirs inside), validated,
// run on a position and its running actions advanced for a few passes of a world's updater.
// Loading must never fail on any tree and never nest without bound; afterwards every
// description goes and the pool gives its room back.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/actioninfo.h"
#include "game/gamemod/simulation/actions/actionworld.h"
#include "game/gamemod/simulation/actions/registergameactions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    const PropertyBagGroup group("fuzz\\actions", "fuzz\\actions", 0, 0);
    {
        ActionWorld world;
        world.MakeCurrent();
        const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
        for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
        {
            AttributesInterface attributes(tree, group.GetFilename());
            attributes.EnterChild(i);
            ActionList list;
            LoadActionList(list, attributes, registry, true);
            ValidateActionList(registry, group, list);
            Target target;
            target.SetPosition({1.0f, 0.0f, 1.0f});
            ExecuteActionListOnTarget(list, target);
            for (int pass = 0; pass < 16; ++pass)
            {
                world.GetUpdater().Update();
            }
            attributes.LeaveTable();
        }
    }
    registry.DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
