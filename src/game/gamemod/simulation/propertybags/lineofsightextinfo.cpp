/*
 * Loads an object's shot-blocking settings, then checks them against the other bags of the same
 * blueprint. Load only reads values; PostLoadValidate does the checks, because they need the
 * impass, cover, hold and entity bags. FindShotBlockingProblem supplies the first failing
 * condition as message text, and a failure turns blocking off. Only when every condition holds is
 * the blocking box compared with the simulation box.
 */
#include "game/gamemod/simulation/propertybags/lineofsightextinfo.h"

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/impassextinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"

const PropertyBagKey LineOfSightExtInfo::kKey{"line_of_sight_ext"};

namespace
{

// The first reason why the blueprint cannot block shots; null when it can.
const char* FindShotBlockingProblem(const PropertyBagGroup& group)
{
    // Conditions are tested in order and only the first failure is returned, so a blueprint with
    // several problems reports one per load.
    const ImpassExtInfo* impass = Query<ImpassExtInfo>(group);
    if (impass == nullptr)
    {
        return "This object is shot blocking but does not have an impass_ext.  Shot blocking "
               "disabled for this object.";
    }
    if ((impass->flags & 0x20) == 0)
    {
        return "This object is shot blocking but does not block land units in the impass_ext.  "
               "Shot blocking disabled for this object.";
    }
    const ObjCoverExtInfo* cover = Query<ObjCoverExtInfo>(group);
    // A hold passes even when it is flagged as object cover, and an object without a cover bag
    // passes as well.
    if (Query<HoldExtInfo>(group) == nullptr && cover != nullptr && cover->isObjectCover)
    {
        return "This object is shot blocking and is also object cover (see obj_cover_ext flag "
               "is_obj_cover).  Shot blocking disabled for this object.";
    }
    // PostLoadValidate dereferences the entity bag without a null check after this function
    // returns null, so the test for a missing bag must stay.
    const EntityExtInfo* entity = Query<EntityExtInfo>(group);
    if (entity == nullptr || !entity->spatialBucket)
    {
        return "This object is shot blocking but is not set to be in spatial bucket.  Shot "
               "blocking disabled for this object. Please enable spatial bucket in "
               "entity_blueprint_ext.";
    }
    return nullptr;
}
}  // namespace

void LineOfSightExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "is_shot_blocking", false, isShotBlocking);
    prop::GetBoolWithDefault(attributes, "use_blocking_box", false, useBlockingBox);
    // The box is read even when use_blocking_box is false; that flag decides later whether it is
    // capped.
    attributes.EnterTable("blocking_box");
    prop::GetFloatWithDefault(attributes, "x", 0.0f, blockingBox[0]);
    prop::GetFloatWithDefault(attributes, "y", 0.0f, blockingBox[1]);
    prop::GetFloatWithDefault(attributes, "z", 0.0f, blockingBox[2]);
    attributes.LeaveTable();
}

void LineOfSightExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    if (!isShotBlocking)
    {
        return;
    }
    if (const char* problem = FindShotBlockingProblem(group))
    {
        isShotBlocking = false;
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "%s", problem);
        return;
    }
    const EntityExtInfo& entity = *Query<EntityExtInfo>(group);  // checked above
    // Only x and z are compared; the height is left as written, however large.
    if (useBlockingBox && (blockingBox[0] > entity.simBoxX || blockingBox[2] > entity.simBoxZ))
    {
        // Each axis is capped on its own: a box of 2, 3, 1 against a simulation box of 1.5 in x
        // and 2 in z becomes 1.5, 3, 1.
        blockingBox[0] = blockingBox[0] > entity.simBoxX ? entity.simBoxX : blockingBox[0];
        blockingBox[2] = blockingBox[2] > entity.simBoxZ ? entity.simBoxZ : blockingBox[2];
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "This object has shot blocking scale bigger than sim box dimension.  "
                              "Shot blocking scale has been min-capped to sim box size. Please fix "
                              "the scale in line_of_sight_ext.");
    }
}
