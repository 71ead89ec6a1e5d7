#include "shared/fx/fxkeys.h"

#include <array>

#include "engine/debug/fatal.h"

namespace fx
{
const FXEnumMetaProperty& BillboardProperty()
{
    static const FXEnumMetaProperty property{
        "Billboard", "", {"Horizontal", "Vertical", "BillBoard", "FakeBillboard"}};
    return property;
}

const FXEnumMetaProperty& UAddressModeProperty(size_t which)
{
    static const std::array<FXEnumMetaProperty, kUAddressModePropertyCount> properties{{
        {"UAddressMode", "", {"Clamp", "Wrap"}},
        {"UAddressMode", "", {"Clamp", "Wrap"}},
        {"UAddressMode", "", {"Clamp", "Wrap"}},
    }};
    if (which >= properties.size())
    {
        dbFatalf("UAddressModeProperty: no property %zu", which);
    }
    return properties[which];
}
}  // namespace fx
