#pragma once

// The bag kinds whose readers come later: each is registered with its key, group type and
// required flag, so that the database checks that required tables are there and the queries
// exist, but it keeps nothing of its table yet (attribtool reports those keys as read later),
// or only the numbers the simulation reads by name (AFL2_VALUE_PROPERTY_BAG).
// A later change replaces a stub here by the kind's own class in a file of its own.

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/bagvaluetable.h"

class AttributesInterface;
class PropertyBagGroup;

// A kind that reads nothing. Its key record is defined in stubbags.cpp.
#define AFL2_STUB_PROPERTY_BAG(Class, GroupType, Required)                     \
    class Class final : public PropertyBagTemplate<Class, GroupType, Required> \
    {                                                                          \
    public:                                                                    \
        static const PropertyBagKey kKey;                                      \
        void Load(AttributesInterface&, const PropertyBagGroup&) override {}   \
    }

// A kind that keeps its table's numbers by name until its own reader comes (bagvaluetable.h).
#define AFL2_VALUE_PROPERTY_BAG(Class, GroupType, Required)                                      \
    class Class final : public PropertyBagTemplate<Class, GroupType, Required>, public BagValues \
    {                                                                                            \
    public:                                                                                      \
        static const PropertyBagKey kKey;                                                        \
        void Load(AttributesInterface& attributes, const PropertyBagGroup&) override             \
        {                                                                                        \
            m_values.Read(attributes);                                                           \
        }                                                                                        \
        const BagValueTable& GetValueTable() const override { return m_values; }                 \
                                                                                                 \
    private:                                                                                     \
        BagValueTable m_values;                                                                  \
    }

AFL2_STUB_PROPERTY_BAG(HazardExtInfo, BGT_Entity, false);         // "hazard_ext"
AFL2_STUB_PROPERTY_BAG(ModifierExtInfo, BGT_Entity, false);       // "modifier_ext"
AFL2_VALUE_PROPERTY_BAG(SquadItemSlotExtInfo, BGT_Squad, false);  // "squad_item_slot_ext"
AFL2_STUB_PROPERTY_BAG(SquadModifierExtInfo, BGT_Squad, false);   // "squad_modifier_ext"

// Read by name through the blueprint access (attentionscan.h).
AFL2_VALUE_PROPERTY_BAG(AttentionGenExtInfo, BGT_Entity, false);  // "attention_gen_ext"

namespace ModTuning
{
AFL2_VALUE_PROPERTY_BAG(AttentionInfo, BGT_Tuning, true);  // "attention"

}  // namespace ModTuning

#undef AFL2_STUB_PROPERTY_BAG
#undef AFL2_VALUE_PROPERTY_BAG
