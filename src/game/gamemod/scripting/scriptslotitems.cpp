/*
 * Checks slot-item ids and slot numbers from scripts before reading or changing a container. Give
 * and Replenish resolve the id through RequireBlueprint, which turns a failed lookup into a script
 * error. They test for a null container only afterwards, so a bad id is reported even when there
 * is nothing to change.
 */
#include "game/gamemod/scripting/scriptslotitems.h"

#include <algorithm>
#include <cstdint>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int32_t kSlotItemGroupType = 12;

// The messages print with %d, so large values are capped: 4294967295 shows as 2147483647 and not
// as a negative number.
int Clipped(unsigned long value)
{
    return static_cast<int>(std::min<unsigned long>(value, INT32_MAX));
}

const PropertyBagGroup* RequireBlueprint(unsigned long itemId, const char* function)
{
    const PropertyBagGroup* item = ScriptSlotItems::Blueprint(itemId);
    if (item == nullptr)
    {
        ThrowLuaBindingException("%s: invalid itemID (%d)", function, Clipped(itemId));
    }
    return item;
}
}  // namespace

namespace ScriptSlotItems
{
const PropertyBagGroup* Blueprint(unsigned long id)
{
    // Where unsigned long has 64 bits, a huge id could turn negative in the signed cast, so it is
    // refused first.
    return id <= UINT32_MAX
               ? ScriptEntity::FindBlueprint(kSlotItemGroupType, static_cast<int64_t>(id))
               : nullptr;
}

unsigned long ItemAt(const SlotItemContainer* items, unsigned long index, const char* function,
                     const std::string& owner)
{
    if (items == nullptr)
    {
        return 0xFFFFFFFFu;
    }
    const auto& records = items->GetItems();
    // With three records, slots 1 to 3 pass while 0 and 4 throw. Zero needs its own test because
    // index - 1 would wrap.
    if (index == 0 || index > records.size())
    {
        ThrowLuaBindingException("%s: %s, index %d out of range. There are %d slots.", function,
                                 owner.c_str(), Clipped(index), static_cast<int>(records.size()));
    }
    const PropertyBagGroup* item = records[index - 1].item;
    // A slot that exists but holds no blueprint reads the same as a null container.
    return item != nullptr ? item->GetID() : 0xFFFFFFFFu;
}

void Give(SlotItemContainer* items, unsigned long itemId, const char* function)
{
    const PropertyBagGroup* item = RequireBlueprint(itemId, function);
    if (items != nullptr)
    {
        items->AddItem(item);
    }
}

void Replenish(SlotItemContainer* items, unsigned long itemId, const char* function)
{
    const PropertyBagGroup* item = RequireBlueprint(itemId, function);
    if (FindSlotItemBag(item) == nullptr)
    {
        ThrowLuaBindingException("%s: invalid itemID -- SlotItemBag required (%s)", function,
                                 item->GetFilename().c_str());
    }
    if (items != nullptr)
    {
        items->Replenish(item);
    }
}
}  // namespace ScriptSlotItems
