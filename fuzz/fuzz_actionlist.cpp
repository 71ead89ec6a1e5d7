// Fuzz target: action lists from a fuzzed blueprint text. Every top-level table of the parsed
// file is loaded as an action list (composite descriptions load theirs inside), validated,
// run on a position and its running actions advanced for a few passes of a world's updater.
// Loading must never fail on any tree and never nest without bound; afterwards every
// description goes and the pool gives its room back.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "actionlistrun.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"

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
    RunTopLevelActionLists(tree, registry, "fuzz\\actions", 16, false);
    registry.DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
