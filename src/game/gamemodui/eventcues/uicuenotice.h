#pragma once

// The cues of scripted and ability notices: an info point activated, a super ability used, a
// situation report of an objective, a custom UI event of a running ability ("sniped").

#include <cstdint>

#include "engine/localizer/locstring.h"
#include "game/gamemodui/eventcues/uieventcue.h"

// Cue type 24: at the info point, with the record's texts and sound; Focus moves the camera
// there.
class UICueInfoPointActivated : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 24;
    UICueInfoPointActivated(const Math::Vector3f& position, CueContext& context,
                            const ModWorld* world);
    void Focus() override;
};

// Cue type 25: the record's texts formatted with the ability's UI icon name and its sound, at
// the ability's target. An entity target is followed and the camera stays; a place target is
// where Focus moves the camera.
class UICueAbilityExecuted : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 25;
    // targetEntityID 0: the target is a place.
    UICueAbilityExecuted(const LocString& iconName, uint32_t targetEntityID,
                         const Math::Vector3f& position, CueContext& context,
                         const ModWorld* world);
    void Focus() override;

private:
    const bool m_entityTarget;
};

// Cue type 29: the record's texts and sound for an objective's report. It lasts 180 ticks
// while the world's objectives hold the objective with its report flag clear, else none.
class UICueSitRep : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 29;
    static constexpr float kLifetime = 180.0f;  // ticks
    UICueSitRep(int32_t objectiveID, CueContext& context, const ModWorld* world);
    float GetLifetime() const override;
    int32_t GetObjectiveID() const { return m_objectiveID; }

private:
    const int32_t m_objectiveID;
    const ModWorld* m_world;  // the match's; lives longer than the cue manager
};

// Cue type 32 ("sniped"): follows the target entity of the custom event, with the record's
// icon, texts and sound.
class UICueCustomEvent : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 32;
    UICueCustomEvent(uint32_t targetEntityID, const Math::Vector3f& position, CueContext& context,
                     const ModWorld* world);
};
