// Fuzz target: every registered bag reader over a fuzzed tree. The input is parsed as an
// attribute file (text, or binary when it starts like one); each of its top-level tables is
// read by every kind of every group type, and then the bags are validated. Readers must never
// fail on any tree: whatever the values, they keep usable ones.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bags that read modifier lists make their records as the mod start-up allows them to.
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
    const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
    for (const PBFRInternal::BagKind& kind : PBFRInternal::GetBagKinds())
    {
        PropertyBagGroup group("fuzz\\group", "fuzz", kind.groupType, 0);
        for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
        {
            AttributesInterface attributes(tree, group.GetFilename());
            attributes.EnterChild(i);
            group.AddBag(*kind.key, kind.factory(attributes, group));
        }
        group.SetLoadComplete();
        for (size_t b = 0; b < group.GetBagCount(); ++b)
        {
            group.GetMutableBag(b).PostLoadValidate(group);
        }
    }
    return 0;
}
