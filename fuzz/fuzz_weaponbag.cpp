// Fuzz target: the weapon blueprint reader over a fuzzed tree. The input is parsed as an
// attribute file (text, or binary when it starts like one); each of its top-level tables is read
// as a weapon bag, and the bags are validated. Whatever the values, the reader keeps usable ones
// and reports content problems; nothing here may stop the program (no family is named that
// exists, so the family's fatal stops cannot be reached).

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered =
        GameBlueprints::RegisterGameBagKinds() && ModifierManager::Create();
    (void)registered;
    AttributeTree tree;
    AttrReadError error;
    const std::span<const uint8_t> bytes(data, size);
    if (!AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, error))
    {
        return 0;
    }
    const PBFRInternal::BagKind* kind = PBFRInternal::FindBagKind(WeaponBag::kKey);
    if (kind == nullptr)
    {
        return 0;
    }
    const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
    PropertyBagGroup group("weapons\\weapon\\fuzz", "fuzz", WeaponBag::kGroupType, 0);
    for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
    {
        AttributesInterface attributes(tree, group.GetFilename());
        attributes.EnterChild(i);
        group.AddBag(WeaponBag::kKey, kind->factory(attributes, group));
    }
    group.SetLoadComplete();
    for (size_t b = 0; b < group.GetBagCount(); ++b)
    {
        group.GetMutableBag(b).PostLoadValidate(group);
    }
    return 0;
}
