#include "game/gamemod/simulation/customdata/commandrecords.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"

uint32_t JumpData::PassTypeBits(const PropertyBagGroup* passType)
{
    const PassTypeBag* bag = passType != nullptr ? RequirePassTypeBag(*passType) : nullptr;
    if (bag == nullptr)
    {
        return 0;
    }
    uint32_t bits = 0;
    uint32_t bit = 1;
    for (const uint8_t flag : bag->GetFlagBytes())
    {
        bits |= flag != 0 ? bit : 0;
        bit <<= 1;
    }
    return bits;
}
