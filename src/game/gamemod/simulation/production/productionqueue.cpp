#include "game/gamemod/simulation/production/productionqueue.h"

#include "engine/util/crc/synccheck.h"

namespace
{
ProducibleListBuilder g_defaultBuilder;
ProducibleListBuilder* g_builder = &g_defaultBuilder;
}  // namespace

ProductionOwner ProductionOwner::Of(const ConstOwnerPointer& owner)
{
    ProductionOwner result;
    result.owner = owner;
    if (owner.GetKind() != OwnerPointer::OP_Player)
    {
        result.player = owner.GetOwningPlayer();
    }
    return result;
}

void ProducibleListBuilder::Build(ProductionItem::Kind, const ConstOwnerPointer&, ItemList&) {}

ProducibleListBuilder& ProducibleListBuilder::Instance()
{
    return *g_builder;
}

void ProducibleListBuilder::SetInstance(ProducibleListBuilder* builder)
{
    g_builder = builder != nullptr ? builder : &g_defaultBuilder;
}

ProductionQueue::ProductionQueue(const ConstOwnerPointer& owner) : m_owner(owner)
{
    for (int32_t kind = 0; kind < ProductionItem::kKindCount; ++kind)
    {
        ProducibleListBuilder::Instance().Build(static_cast<ProductionItem::Kind>(kind), m_owner,
                                                m_producible[static_cast<size_t>(kind)]);
    }
}

const ProductionQueue::ItemList& ProductionQueue::GetProducible(ProductionItem::Kind kind) const
{
    return m_producible.at(static_cast<size_t>(kind));
}

int32_t ProductionQueue::NextItemId(int32_t last)
{
    const auto next = static_cast<int32_t>(static_cast<uint32_t>(last) + 1u);
    return next < 0 ? 0 : next;
}

void ProductionQueue::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("ProductionQueue");
    static const Dictionary::Key s_time = keyedCRCEntry::s_dictionary.GetKey("Last Queue Add Time");
    static const Dictionary::Key s_result =
        keyedCRCEntry::s_dictionary.GetKey("Last Queue Add Result");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_time, m_lastQueueAddTime);
    AddCRCValue(block, s_result, m_lastQueueAddResult);
    PopCRCSection(block);
}
