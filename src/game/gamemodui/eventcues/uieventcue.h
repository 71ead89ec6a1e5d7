#pragma once

// An event cue: the short notice of something that happened in the match (a point captured,
// a building finished, a player dropped out). A factory of the event-cue manager makes it on
// the thread that dispatches game events; the manager activates it on the main thread (a blip
// and a sound), keeps it shown for its lifetime and remembers it for its repeat window.
//
// The lifetime and repeat values come from the cue type's tuning record, looked up on every
// call (the first record with the type, else the default record).

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"

class ModWorld;
struct CueContext;

class UIEventCue
{
public:
    static constexpr const char* kSoundPrefix = "UI\\EventCues\\";

    // Records the world's tick count (0 without a world) as the creation tick and takes the
    // icon from the type's record.
    UIEventCue(int32_t cueType, const Math::Vector3f& position, CueContext& context,
               const ModWorld* world);
    virtual ~UIEventCue() = default;
    UIEventCue(const UIEventCue&) = delete;
    UIEventCue& operator=(const UIEventCue&) = delete;

    // Main thread, once: a blip when the record asks for one, and the cue's sound when no
    // other cue sound is playing.
    virtual void Activate();
    virtual void Focus() {}
    // Whether the live cue takes over the event instead of a new cue being made.
    virtual bool AbsorbEvent(const GameEventSys::Event& event, uint32_t currentTick);
    virtual void UpdatePosition() {}
    virtual float GetLifetime() const;  // ticks
    virtual int32_t GetRepeatCount() const;
    virtual float GetRepeatTime() const;  // ticks
    virtual float GetRepeatRadius() const;
    virtual int32_t GetCueType() const { return m_cueType; }
    virtual Math::Vector3f GetPosition() const { return m_position; }

    // The record of the cue's type; a shared default record without tuning.
    const ModTuning::UIInfo::EventCueInfo& GetRecord() const;
    static const ModTuning::UIInfo::EventCueInfo& FindRecord(const CueContext& context,
                                                             int32_t cueType);

    uint32_t GetCreationTick() const { return m_creationTick; }
    uint32_t GetSerial() const { return m_serial; }
    const std::string& GetIcon() const { return m_icon; }
    const std::string& GetSoundName() const { return m_soundName; }
    const LocString& GetAlertText() const { return m_alertText; }
    const LocString& GetHelpTitle() const { return m_helpTitle; }
    const LocString& GetHelpDescription() const { return m_helpDescription; }
    CueContext& GetContext() const { return m_context; }

    // The text with its "%1" replaced by the argument; the text as it is when it has no
    // placeholder or does not format.
    static LocString FormatWith(const LocString& text, const LocString& argument);
    // A copy of the record with its three texts (or only its alert text) formatted.
    static ModTuning::UIInfo::EventCueInfo FormatRecord(
        const ModTuning::UIInfo::EventCueInfo& record, const LocString& argument,
        bool alertOnly = false);
    // The screen name of a strategic point's blueprint (its UI info); empty when unknown.
    static LocString PointScreenName(const ModWorld* world, uint32_t pointID);

protected:
    // The prefix and the name; nothing for an empty name.
    void SetSoundName(const std::string& name);
    // The record's sound, and its three texts formatted with the argument.
    void TakeRecordTexts(const ModTuning::UIInfo::EventCueInfo& record, const LocString& argument);
    // The record's sound and its three texts as they are.
    void TakeRecordTexts(const ModTuning::UIInfo::EventCueInfo& record);
    // The HUD through the context's hooks (a missing hook is skipped): the build-and-tech and
    // commander-wargear bindings marked for a rebuild, a message of the event-cue display, an
    // entry of its cue list.
    void MarkBuildAndWargearDirty() const;
    void ShowMessage(const ModTuning::UIInfo::EventCueInfo& record) const;
    void AddEntry(const ModTuning::UIInfo::EventCueInfo& record, const Math::Vector3f& position,
                  uint32_t targetId, bool tieToTarget) const;
    void SetPosition(const Math::Vector3f& position) { m_position = position; }
    void SetTexts(const LocString& alert, const LocString& title, const LocString& description);

    uint8_t m_flags = 0;  // for the subclasses
    std::string m_extraName;

private:
    int32_t m_cueType;
    Math::Vector3f m_position;
    CueContext& m_context;
    uint32_t m_creationTick = 0;
    std::string m_icon;
    std::string m_soundName;
    LocString m_alertText;
    LocString m_helpTitle;
    LocString m_helpDescription;
    uint32_t m_serial;
};

// A cue about an entity: it follows the entity through the UI mirror while the mirror has it
// and keeps the last position when the entity is gone.
class UICueEntity : public UIEventCue
{
public:
    UICueEntity(int32_t cueType, uint32_t entityID, const Math::Vector3f& position,
                CueContext& context, const ModWorld* world);

    void Focus() override;
    // Main thread.
    void UpdatePosition() override;
    Math::Vector3f GetPosition() const override;
    uint32_t GetEntityID() const { return m_entityID; }

private:
    const uint32_t m_entityID;
    mutable std::recursive_mutex m_mutex;  // guards the tracked position
};

// A cue about a squad (and optionally one entity): it follows the squad's first member, the
// entity while the squad has no members, else keeps the last position.
class UICueSquad : public UIEventCue
{
public:
    UICueSquad(int32_t cueType, uint32_t squadID, uint32_t entityID, const Math::Vector3f& position,
               CueContext& context, const ModWorld* world);

    void Focus() override;
    // Main thread.
    void UpdatePosition() override;
    Math::Vector3f GetPosition() const override;
    uint32_t GetSquadID() const { return m_squadID; }
    uint32_t GetEntityID() const { return m_entityID; }

private:
    const uint32_t m_squadID;
    const uint32_t m_entityID;
    mutable std::recursive_mutex m_mutex;  // guards the tracked position
};

// A strategic point was captured (cue type 27): the point's entity, the record's texts and
// sound. Made, it asks for a rebuild of the build-and-tech binding (with its headquarters list
// in a campaign game) and of the commander-wargear binding, and puts an entry at the point
// into the cue list.
class UICueStrategicPointCaptured : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 27;

    UICueStrategicPointCaptured(uint32_t pointID, const Math::Vector3f& position,
                                CueContext& context, const ModWorld* world, bool campaign);
};
