/*
 * Resolves an entity's posture group in two steps. Load reads the name and looks the group up, and
 * leaves the bag pointer null; PostLoadValidate then fetches the posture bag and falls back to the
 * default group if that fails. Every failed lookup comes back as a null pointer, so one check in
 * PostLoadValidate covers them all. Once it has run, postureGroup and postureBag are either both
 * set or both null.
 */
#include "game/gamemod/simulation/propertybags/postureextinfo.h"

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/posturebag.h"

namespace
{

// Without a manager the result is null, which callers handle just like a name without a group.
const PropertyBagGroup* FindGroup(const std::string& name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return manager != nullptr ? manager->GetGroup(name) : nullptr;
}

// The group's posture bag; null for no group, a group of another type (which the bag query
// would stop the program on) or one without the bag.
const PostureBag* FindPostureBag(const PropertyBagGroup* group)
{
    if (group == nullptr || group->GetType() != PostureBag::kGroupType)
    {
        return nullptr;
    }
    return Query<PostureBag>(*group);
}

// Names the group's file if a group was found but was unsuitable, and the requested name if there
// was no group to ask.
void WarnPostureGroup(const PropertyBagGroup& blueprint, const PropertyBagGroup* group,
                      const std::string& name)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          blueprint.GetFilename().c_str(), "Error loading postureGroup(%s)",
                          group != nullptr ? group->GetFilename().c_str() : name.c_str());
}
}  // namespace

const PropertyBagKey PostureExtInfo::kKey{"posture_ext"};

void PostureExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetStringWithDefault(attributes, "posture", kDefaultPostureGroup, kMaxPostureNameLength,
                               postureName);
    // The canonical form serves the lookup alone; postureName stays as read so that a later
    // warning can quote it.
    postureGroup = FindGroup(PropertyBagGroupManager::CanonicalName(postureName));
    postureBag = nullptr;
    prop::GetBoolWithDefault(attributes, "can_fidget", false, canFidget);
    prop::GetBoolWithDefault(attributes, "can_cheer", false, canCheer);
}

void PostureExtInfo::PostLoadValidate(const PropertyBagGroup& blueprint)
{
    postureBag = FindPostureBag(postureGroup);
    if (postureBag != nullptr)
    {
        return;
    }
    // This must come before postureGroup is overwritten, since the message describes the group
    // that failed.
    WarnPostureGroup(blueprint, postureGroup, postureName);
    postureGroup = FindGroup(kDefaultPostureGroup);
    postureBag = FindPostureBag(postureGroup);
    if (postureBag == nullptr)
    {
        WarnPostureGroup(blueprint, postureGroup, kDefaultPostureGroup);
        // The default group may exist and still lack a usable bag, so the pointer is cleared to
        // keep group and bag in step.
        postureGroup = nullptr;
    }
}

void PostureExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    if (postureGroup != nullptr)
    {
        collector.AddGroup(postureGroup);
    }
}
