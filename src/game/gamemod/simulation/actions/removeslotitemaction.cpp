/*
 * Takes slot items out of the container found for the target, either a named item or one drawn at
 * random. Load decides between the two modes, and CheckTarget and Execute both find the container
 * through FindSlotItemContainer. Execute settles the item and its index first and then removes.
 * With fireAndForget it returns null and the change is final; otherwise it returns a state whose
 * Stop adds items again.
 */
#include "game/gamemod/simulation/actions/removeslotitemaction.h"

#include <algorithm>

#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

namespace
{
constexpr int32_t kSlotItemBlueprints = 12;

// Gives the removed items back when its group ends.
class RemoveSlotItemCommandState final : public ActionCommand
{
public:
    RemoveSlotItemCommandState(const Target& owner, const Target& target,
                               const PropertyBagGroup* item, int32_t count)
        : ActionCommand(owner, target), m_item(item), m_count(count)
    {
    }
    void Stop() override
    {
        // A target that no longer names anything has no container to give items to.
        const int32_t kind = GetTarget().GetKind();
        if (kind == Target::TK_None || kind == Target::TK_Invalid)
        {
            return;
        }
        // The container is looked up anew because it may have gone since the removal; null then
        // skips the loop.
        SlotItemContainer* container = FindSlotItemContainer(m_item, GetTarget());
        for (int32_t i = 0; i < m_count && container != nullptr; ++i)
        {
            // AddItemDirect is the fallback for an item that AddItem refuses.
            if (!container->AddItem(m_item))
            {
                container->AddItemDirect(m_item);
            }
        }
    }
    const char* GetName() const override { return "RemoveSlotItemCommandState"; }

private:
    const PropertyBagGroup* m_item;
    int32_t m_count;
};
}  // namespace

bool RemoveSlotItemAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "random", false, random);
    // In random mode "slot_item" is not read at all, so slotItem stays null and the container is
    // later looked up with a null item.
    if (!random)
    {
        slotItem = prop::GetPropertyBagGroup(attributes, "slot_item", kSlotItemBlueprints);
        if (slotItem == nullptr)
        {
            return false;
        }
    }
    prop::GetBoolWithDefault(attributes, "fire_and_forget", true, fireAndForget);
    prop::GetIntWithDefault(attributes, "count", 1, count);
    return true;
}

bool RemoveSlotItemAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    if (slotItem == nullptr && !random)
    {
        return false;
    }
    return FindSlotItemContainer(slotItem, target) != nullptr;
}

std::unique_ptr<Action> RemoveSlotItemAction::Execute(const ConstOwnerPointer& owner,
                                                      const Target& target,
                                                      const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    SlotItemContainer* container = FindSlotItemContainer(slotItem, target);
    if (container == nullptr)
    {
        return nullptr;
    }
    size_t index = 0;
    const PropertyBagGroup* chosen = slotItem;
    if (random)
    {
        const std::vector<SlotItemContainer::ItemRecord>& items = container->GetItems();
        // Leaving here spares a draw on an empty container and keeps size() - 1 below from
        // wrapping around.
        if (items.empty())
        {
            return nullptr;
        }
        index = static_cast<size_t>(
            g_World->GetRandMax(static_cast<uint32_t>(items.size()), FourLetterID("SQDI")));
        // Keeps a draw equal to the size in range: with 3 items a draw of 3 becomes index 2.
        index = std::min(index, items.size() - 1);
        // The item is noted before anything is removed, because the record at this index may be
        // another one afterwards.
        chosen = items[index].item;
    }
    else if (container->FindItem(slotItem, index) == nullptr)
    {
        // The target has a container but not the named item, so there is nothing to remove. When
        // the item is there, FindItem has set index to its slot.
        return nullptr;
    }
    // The index is not looked up again: a later removal takes what moved into it.
    for (int32_t i = 0; i < count && container->CountItems(chosen) > 0; ++i)
    {
        if (index >= container->GetItems().size() || !container->RemoveItemAt(index))
        {
            break;
        }
    }
    if (fireAndForget)
    {
        return nullptr;
    }
    // The state receives the chosen item and not slotItem, which is null in random mode.
    return std::make_unique<RemoveSlotItemCommandState>(OwnerAsTarget(owner), target, chosen,
                                                        count);
}

bool RemoveSlotItemAction::Gather(const ConstOwnerPointer&, int32_t queryKind,
                                  const ActionQueryOutput& output, int32_t) const
{
    return queryKind == AQ_Item && GatherSlotItem(slotItem, output);
}
