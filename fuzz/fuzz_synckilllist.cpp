// Fuzz target: sync-kill lists from a fuzzed blueprint text. Every top-level table of the parsed
// file is read as the list "synckill_types" of that table, and as a victim's "syncdeath_ext";
// loading must never fail on any tree, keep at most one record per id, every id within 1..30
// and every kept total time above 0, and the victim's ids within 1..30.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/propertybags/syncdeathextinfo.h"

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
    const PropertyBagGroup group("fuzz\\synckills", "fuzz\\synckills", 0, 0);
    const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
    for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
    {
        AttributesInterface attributes(tree, group.GetFilename());
        attributes.EnterChild(i);
        SyncKillList list;
        LoadSyncKillList(attributes, "synckill_types", list);
        uint32_t seen = 0;
        for (const SyncKillInfo& info : list)
        {
            const uint32_t bit = 1u << info.id;
            if (info.id < 1 || info.id > SyncKillInfo::kMaxID || (seen & bit) != 0 ||
                info.totalTime == 0)
            {
                std::abort();
            }
            seen |= bit;
        }
        SyncDeathExtInfo death;
        death.Load(attributes, group);
        for (int32_t id : death.syncKillIDs)
        {
            if (id < 1 || id > SyncKillInfo::kMaxID)
            {
                std::abort();
            }
        }
        attributes.LeaveTable();
    }
    ActionInfoRegistry::Global().DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
