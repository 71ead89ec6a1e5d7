// Fuzz target: requirement lists read from a fuzzed tree. The input is parsed as an attribute
// file (text, or binary when it starts like one); each of its first top-level tables is read as
// a blueprint holding the lists "requirements" and "requirement_table", and every requirement
// that loads is checked against an empty owner and an empty record and asked for its text.
// However deep composite requirements nest, loading stays within the nesting bound, and no
// count read from the input sizes an allocation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Exercise(const PrerequisiteList& list)
{
    const PrerequisiteRecord record;
    for (int32_t mask : {-1, 1, 2, 4})
    {
        CheckPrerequisiteListForOwner(list, nullptr, ConstOwnerPointer(), mask,
                                      PrerequisiteCaller::kSimulation);
        CheckPrerequisiteListForOwner(list, nullptr, ConstOwnerPointer(), mask,
                                      PrerequisiteCaller::kPresentation);
        CheckPrerequisiteListForRecord(list, record, 0, mask);
    }
    std::vector<LocString> texts;
    for (const auto& requirement : list)
    {
        if (requirement == nullptr)
        {
            continue;
        }
        requirement->IsSatisfiedByRecord(record, -1, &texts);
        LocString text;
        requirement->GetFailureText(text, ConstOwnerPointer());
    }
    LocString joined;
    BuildPrerequisiteListText(list, ConstOwnerPointer(), joined);
}
}  // namespace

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
    for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
    {
        AttributesInterface attributes(tree, "fuzz\\prerequisites");
        attributes.EnterChild(i);
        for (const char* name : {"requirements", "requirement_table"})
        {
            PrerequisiteList list;
            LoadPrerequisites(attributes, name, list);
            Exercise(list);
        }
        attributes.LeaveTable();
    }
    return 0;
}
