/*
 * Implements the common behaviour of event cues: finding the tuning record, formatting texts,
 * reaching the HUD through optional hooks, and following an entity or squad. A constructor fills
 * in icon, texts and sound name and may already add list entries; Activate later gives the blip
 * and the sound. UpdatePosition copies a position out of the UI mirror, and the overridden
 * GetPosition reads it under the cue's own mutex. All cues share the context, including the single
 * sound handle that keeps them from playing over each other.
 */
#include "game/gamemodui/eventcues/uieventcue.h"

#include <atomic>

#include "engine/corvane/entity/entity.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/murmel.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/eventcues/cuecontext.h"
#include "game/gamemodui/uiworld.h"

namespace
{
// Incremented atomically, so cues made on different threads still get different serials; the first
// cue gets 1.
std::atomic<uint32_t> g_cueSerial{0};

const ModTuning::UIInfo* TuningOf(const CueContext& context)
{
    // Tuning set in the context takes precedence over the global bag. The result can still be
    // null, which FindRecord handles.
    return context.tuning != nullptr ? context.tuning : GetUITuningBag();
}

// The mirror's current position of an entity; false when the mirror lacks it.
bool MirroredEntityPosition(UIWorld* world, uint32_t entityID, Math::Vector3f& position)
{
    if (world == nullptr)
    {
        return false;
    }
    // The entity pointer is used only while this lock is held; the caller receives a copy of the
    // position. On failure the output argument is left untouched.
    std::lock_guard<Plat::RecursiveMutex> lock(world->GetLookup().GetEntityLock());
    const UIEntity* entity = world->FindUIEntity(entityID);
    if (entity == nullptr)
    {
        return false;
    }
    position = entity->GetPosition();
    return true;
}
}  // namespace

// ---- UIEventCue ----

UIEventCue::UIEventCue(int32_t cueType, const Math::Vector3f& position, CueContext& context,
                       const ModWorld* world)
    : m_cueType(cueType),
      m_position(position),
      m_context(context),
      m_creationTick(world != nullptr ? world->GetTick() : 0),
      m_serial(g_cueSerial.fetch_add(1) + 1)
{
    // The icon is copied once, here, while the lifetime and repeat values are read from the record
    // at each call.
    m_icon = FindRecord(context, cueType).icon;
}

const ModTuning::UIInfo::EventCueInfo& UIEventCue::FindRecord(const CueContext& context,
                                                              int32_t cueType)
{
    // Static, so the returned reference stays valid after the call when there is no tuning.
    static const ModTuning::UIInfo::EventCueInfo kNoRecord;
    const ModTuning::UIInfo* tuning = TuningOf(context);
    return tuning != nullptr ? tuning->GetEventCue(cueType) : kNoRecord;
}

const ModTuning::UIInfo::EventCueInfo& UIEventCue::GetRecord() const
{
    return FindRecord(m_context, GetCueType());
}

void UIEventCue::Activate()
{
    const ModTuning::UIInfo::EventCueInfo& record = GetRecord();
    if (record.pingMinimap && m_context.hooks.addBlip)
    {
        m_context.hooks.addBlip(record.pingType, GetPosition());
    }
    // One cue sound at a time: a cue activated while another's still plays stays silent.
    if (!m_soundName.empty() && m_context.sound == nullptr && murmel::initialized())
    {
        // The handle lives in the shared context, where later cues test it. The manager's Update
        // resets it once the sound is no longer active; without that reset no further cue would be
        // heard.
        murmel::play(m_soundName.c_str(), m_context.sound, -1);
    }
}

bool UIEventCue::AbsorbEvent(const GameEventSys::Event&, uint32_t)
{
    return false;
}

float UIEventCue::GetLifetime() const
{
    return GetRecord().lifetime;
}

int32_t UIEventCue::GetRepeatCount() const
{
    return GetRecord().repeatCount;
}

float UIEventCue::GetRepeatTime() const
{
    return GetRecord().repeatTime;
}

float UIEventCue::GetRepeatRadius() const
{
    return GetRecord().repeatRadius;
}

void UIEventCue::SetSoundName(const std::string& name)
{
    // An empty name keeps whatever was set before. A name such as "alarm" becomes
    // "UI\EventCues\alarm".
    if (!name.empty())
    {
        m_soundName = kSoundPrefix + name;
    }
}

LocString UIEventCue::FormatWith(const LocString& text, const LocString& argument)
{
    // Texts without a placeholder skip the formatter altogether.
    if (text.IsEmpty() || Localizer::GetArgsUsed(std::u16string_view(text.GetText())) < 1)
    {
        return text;
    }
    // Formatting goes into a separate string, so a failed attempt cannot leave a half-built text;
    // the caller then gets the unformatted original.
    LocString formatted;
    if (!Localizer::FormatText(formatted, std::u16string_view(text.GetText()), argument))
    {
        return text;
    }
    return formatted;
}

ModTuning::UIInfo::EventCueInfo UIEventCue::FormatRecord(
    const ModTuning::UIInfo::EventCueInfo& record, const LocString& argument, bool alertOnly)
{
    // Everything that is not formatted, such as the icon, the ping settings and the repeat values,
    // carries over from the source record. With alertOnly the two help texts keep their raw form.
    ModTuning::UIInfo::EventCueInfo copy = record;
    copy.alertText = FormatWith(record.alertText, argument);
    if (!alertOnly)
    {
        copy.helpTextTitle = FormatWith(record.helpTextTitle, argument);
        copy.helpTextDescription = FormatWith(record.helpTextDescription, argument);
    }
    return copy;
}

void UIEventCue::TakeRecordTexts(const ModTuning::UIInfo::EventCueInfo& record,
                                 const LocString& argument)
{
    SetSoundName(record.sound);
    SetTexts(FormatWith(record.alertText, argument), FormatWith(record.helpTextTitle, argument),
             FormatWith(record.helpTextDescription, argument));
}

void UIEventCue::TakeRecordTexts(const ModTuning::UIInfo::EventCueInfo& record)
{
    SetSoundName(record.sound);
    SetTexts(record.alertText, record.helpTextTitle, record.helpTextDescription);
}

void UIEventCue::MarkBuildAndWargearDirty() const
{
    const CueHooks& hooks = m_context.hooks;
    if (hooks.refreshBuildTech)
    {
        hooks.refreshBuildTech();
    }
    if (hooks.refreshCommanderWargear)
    {
        hooks.refreshCommanderWargear();
    }
}

void UIEventCue::ShowMessage(const ModTuning::UIInfo::EventCueInfo& record) const
{
    // A disabled kind's cue is deleted as soon as it is made: it shows nothing either.
    if (m_context.hooks.addCue && !record.disabled && !GetRecord().disabled)
    {
        // The record passed in may be an altered copy, so it is checked as well as the type's own
        // record; either one being disabled suppresses the message.
        m_context.hooks.addCue(record);
    }
}

void UIEventCue::AddEntry(const ModTuning::UIInfo::EventCueInfo& record,
                          const Math::Vector3f& position, uint32_t targetId, bool tieToTarget) const
{
    if (m_context.hooks.addPositionalCue && !record.disabled && !GetRecord().disabled)
    {
        // Constructors call this, so the entry appears before the manager has run its repeat
        // check. The target id and the tie flag are passed on unchanged, with 0 used by cues that
        // have no owner.
        m_context.hooks.addPositionalCue(record, position, targetId, tieToTarget);
    }
}

void UIEventCue::SetTexts(const LocString& alert, const LocString& title,
                          const LocString& description)
{
    m_alertText = alert;
    m_helpTitle = title;
    m_helpDescription = description;
}

// ---- UICueEntity ----

UICueEntity::UICueEntity(int32_t cueType, uint32_t entityID, const Math::Vector3f& position,
                         CueContext& context, const ModWorld* world)
    : UIEventCue(cueType, position, context, world), m_entityID(entityID)
{
}

void UICueEntity::Focus()
{
    // The camera hook runs with this mutex held. It is recursive, so a hook that asks the same cue
    // for its position on this thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (GetContext().hooks.moveCamera)
    {
        GetContext().hooks.moveCamera(UIEventCue::GetPosition());
    }
}

void UICueEntity::UpdatePosition()
{
    Math::Vector3f position;
    // The mirror's entity lock is already released when the cue's own mutex is taken below, so the
    // two are never nested here. When the lookup fails, the last known position stays.
    if (MirroredEntityPosition(GetContext().world, m_entityID, position))
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        SetPosition(position);
    }
}

Math::Vector3f UICueEntity::GetPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The qualified call reads the stored position directly; an unqualified one would call this
    // override again without end.
    return UIEventCue::GetPosition();
}

// ---- UICueSquad ----

UICueSquad::UICueSquad(int32_t cueType, uint32_t squadID, uint32_t entityID,
                       const Math::Vector3f& position, CueContext& context, const ModWorld* world)
    : UIEventCue(cueType, position, context, world), m_squadID(squadID), m_entityID(entityID)
{
}

void UICueSquad::Focus()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (GetContext().hooks.moveCamera)
    {
        GetContext().hooks.moveCamera(UIEventCue::GetPosition());
    }
}

void UICueSquad::UpdatePosition()
{
    UIWorld* world = GetContext().world;
    // Without a mirror there is nothing to follow, and the position given at construction remains.
    if (world == nullptr)
    {
        return;
    }
    // The mirror's entity and squad locks are never held together: take the first member's id
    // under the squad lock, then its position under the entity lock.
    uint32_t followed = m_entityID;
    {
        std::lock_guard<Plat::RecursiveMutex> lock(world->GetLookup().GetSquadLock());
        if (const UISquad* squad = world->FindUISquad(m_squadID))
        {
            const ConstUIEntityGroupObs& members = squad->GetMembers();
            if (members.begin() != members.end() && *members.begin() != nullptr)
            {
                // Only the id leaves the locked block, because the member pointer must not be used
                // once the squad lock is released.
                followed = (*members.begin())->GetID();
            }
        }
    }
    Math::Vector3f position;
    // An id of 0 means there is neither a squad member nor an entity to follow. If the chosen
    // member has left the mirror since the squad lock was released, the lookup fails and the old
    // position is kept; the fallback entity is not tried in that case.
    if (followed != 0 && MirroredEntityPosition(world, followed, position))
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        SetPosition(position);
    }
}

Math::Vector3f UICueSquad::GetPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return UIEventCue::GetPosition();
}

// ---- UICueStrategicPointCaptured ----

UICueStrategicPointCaptured::UICueStrategicPointCaptured(uint32_t pointID,
                                                         const Math::Vector3f& position,
                                                         CueContext& context, const ModWorld* world,
                                                         bool campaign)
    : UICueEntity(kCueType, pointID, position, context, world)
{
    const ModTuning::UIInfo::EventCueInfo& record = GetRecord();
    // Sets the texts of the cue itself; the list entry added at the end uses the unformatted
    // record.
    TakeRecordTexts(record, PointScreenName(world, pointID));
    const CueHooks& hooks = context.hooks;
    MarkBuildAndWargearDirty();
    if (campaign && hooks.refreshHQList)
    {
        hooks.refreshHQList();
    }
    // The point taken shows in the cue list, a click away from the camera moving there.
    AddEntry(record, position, pointID, false);
}

LocString UIEventCue::PointScreenName(const ModWorld* world, uint32_t pointID)
{
    // Each lookup depends on the one before. A missing world, entity, blueprint or UI info makes
    // the rest null, and the result is an empty string.
    const Entity* point = world != nullptr ? world->GetEntityFromID(pointID) : nullptr;
    const PropertyBagGroup* blueprint = point != nullptr ? point->GetBlueprint() : nullptr;
    const UIExtInfo* ui = blueprint != nullptr ? Query<UIExtInfo>(*blueprint) : nullptr;
    return ui != nullptr ? ui->ui.screenName : LocString();
}
