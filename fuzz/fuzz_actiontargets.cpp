// Fuzz target: the target-validation loader and the area reader over a fuzzed tree. The input
// is parsed as an attribute file (text, or binary when it starts like one); each of its first
// top-level tables is read as a validation and as an area, and what loads is asked its
// questions. However deep the tables nest, the loaders stay within their nesting bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AttributeTree tree;
    AttrReadError error;
    const std::span<const uint8_t> bytes(data, size);
    if (!AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, error))
    {
        return 0;
    }
    const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
    Target position;
    position.SetPosition({1.0f, 0.0f, 2.0f});
    for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
    {
        AttributesInterface attributes(tree, "fuzz\\actiontargets");
        attributes.EnterChild(i);
        if (std::unique_ptr<TargetValidation> validation = LoadTargetValidation(attributes))
        {
            validation->Check(ConstOwnerPointer(), position);
            validation->Check(ConstOwnerPointer(), Target());
            validation->IsRestrictedTo(TargetValidation::SimpleFilterType::Enemy());
            validation->IsRestrictedTo(NonNeutralFilterType());
        }
        if (std::unique_ptr<AreaInfo> area = LoadAreaInfo(attributes))
        {
            std::vector<Math::Vector3f> points;
            GenerateAreaPoints(*area, {}, {0.0f, 0.0f, 1.0f}, 2, 5, 3, points);
        }
        attributes.LeaveTable();
    }
    return 0;
}
