#pragma once

// The posture data of an infantry blueprint ("posture_ext", group type 0, not required): the
// posture group whose posture bag holds the locomotion states and transition times, and
// whether the soldier fidgets and cheers.
//
//   posture_ext = { posture = "posture\\default_posture", can_fidget = true, can_cheer = false }
//
// A name that is no posture group (none of that name, another type, or no posture bag) gives a
// content warning and the default posture group; when that fails too, another warning and no
// posture bag.

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class PostureBag;

class PostureExtInfo final : public PropertyBagTemplate<PostureExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxPostureNameLength = 255;
    static constexpr const char* kDefaultPostureGroup = "posture\\default_posture";

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    std::string postureName;  // as read
    const PropertyBagGroup* postureGroup = nullptr;
    const PostureBag* postureBag = nullptr;  // found after loading
    bool canFidget = false;
    bool canCheer = false;
};
