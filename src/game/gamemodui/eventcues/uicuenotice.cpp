/*
 * Builds the notice cues, which fill their texts from the cue's record during construction and
 * differ mainly in what they do afterwards. Two override Focus to decide whether the camera moves,
 * and the situation report works out its lifetime on demand from the world's objectives.
 */
#include "game/gamemodui/eventcues/uicuenotice.h"

#include "game/gamemod/mod/modworld.h"
#include "game/gamemodui/eventcues/cuecontext.h"

// ---- UICueInfoPointActivated ----

UICueInfoPointActivated::UICueInfoPointActivated(const Math::Vector3f& position,
                                                 CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, position, context, world)
{
    TakeRecordTexts(GetRecord());
}

void UICueInfoPointActivated::Focus()
{
    // Without a camera hook, focusing does nothing.
    if (GetContext().hooks.moveCamera)
    {
        GetContext().hooks.moveCamera(GetPosition());
    }
}

// ---- UICueAbilityExecuted ----

UICueAbilityExecuted::UICueAbilityExecuted(const LocString& iconName, uint32_t targetEntityID,
                                           const Math::Vector3f& position, CueContext& context,
                                           const ModWorld* world)
    : UICueEntity(kCueType, targetEntityID, position, context, world),
      m_entityTarget(targetEntityID != 0)
{
    TakeRecordTexts(GetRecord(), iconName);
}

void UICueAbilityExecuted::Focus()
{
    // Only a target id of 0, meaning a place, passes on to the base Focus; with an entity target
    // the call ends here and the camera stays.
    if (!m_entityTarget)
    {
        UICueEntity::Focus();
    }
}

// ---- UICueSitRep ----

UICueSitRep::UICueSitRep(int32_t objectiveID, CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world), m_objectiveID(objectiveID), m_world(world)
{
    TakeRecordTexts(GetRecord());
}

float UICueSitRep::GetLifetime() const
{
    bool flag = true;
    // Evaluated on each call, so the lifetime drops from 180 to 0 once the flag is set. A null
    // world or a failed lookup also gives 0, as the tests run left to right and stop before `flag`
    // is read.
    if (m_world != nullptr && m_world->GetObjectives().GetSitRepFlag(m_objectiveID, flag) && !flag)
    {
        return kLifetime;
    }
    return 0.0f;
}

// ---- UICueCustomEvent ----

UICueCustomEvent::UICueCustomEvent(uint32_t targetEntityID, const Math::Vector3f& position,
                                   CueContext& context, const ModWorld* world)
    : UICueEntity(kCueType, targetEntityID, position, context, world)
{
    TakeRecordTexts(GetRecord());
}
