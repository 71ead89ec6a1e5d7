#pragma once

// A test action for the blueprint action lists: "actions\test_mark" { tag = n, valid = false }.
// Its tag shows which entry landed in which list and in what order; an entry with valid false
// fails its post-load check. And a recorder of the action lists a bag hands over.

#include <memory>
#include <vector>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

namespace testsupport
{
class MarkActionInfo final : public ActionInfo
{
public:
    bool Load(AttributesInterface& attributes) override
    {
        prop::GetIntWithDefault(attributes, "tag", 0, tag);
        prop::GetBoolWithDefault(attributes, "valid", true, valid);
        return true;
    }
    bool PostLoadValidate(const PropertyBagGroup&) override { return valid; }

    int32_t tag = 0;
    bool valid = true;
};

inline void RegisterMarkAction()
{
    ActionInfoRegistry::RegisterCreator("actions\\test_mark",
                                        [] { return std::make_unique<MarkActionInfo>(); });
}

// Records the action lists a bag hands over, in order.
struct ActionListRecorder final : IPBGDependencyCollector
{
    void AddActionList(const void* list) override { lists.push_back(list); }
    std::vector<const void*> lists;
};

// The tags of the list's entries, in order.
inline std::vector<int32_t> Tags(const ActionList& list)
{
    std::vector<int32_t> tags;
    for (const ActionInfo* info : list)
    {
        tags.push_back(static_cast<const MarkActionInfo*>(info)->tag);
    }
    return tags;
}
}  // namespace testsupport
