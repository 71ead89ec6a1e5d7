#pragma once

// A wargear blueprint ("wargear", group type 21, required). Its reader comes with the weapons
// and wargear; until then the bag keeps nothing of its table and its kind stays "none".

#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"

enum WargearKind : int32_t
{
    kWargearWeapon = 0,
    kWargearArmour,
    kWargearAccessory,
    kWargearCommanderAccessory,
    kWargearConsumable,
    kWargearExpendable,
    kWargearNone,
};

class Wargear final : public PropertyBagTemplate<Wargear, 21, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface&, const PropertyBagGroup&) override {}

    WargearKind kind = kWargearNone;
};
