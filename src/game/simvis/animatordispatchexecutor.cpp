/*
 * Turns each record into calls on the visual that its handle id names, and keeps the map from ids
 * to visuals in step with the visuals' lives. Records such as transforms, variables and events go
 * through Take, which counts them and finds the handle, then through BehaviourOf or
 * AnimatorVisualOf, whose null result ends the record quietly. Create and clone fill a handle
 * through AttachBehaviour; destroy and orphan detach the behaviour and erase the handle. Visuals
 * adopted from a load wait in a second map until a create claims them. Other kinds go to the
 * main-thread queue or the next sink.
 */
#include "game/simvis/animatordispatchexecutor.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/filesystem/pathutil.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/simvis/mainthreadqueue.h"
#include "game/simvis/materialmanager.h"
#include "game/viz/visual.h"
#include "game/viz/vizmanager.h"

// Each paint slot fills two neighbouring entries: the even one holds the team colour with alpha 1,
// the odd one the specular colour with the gloss in its fourth component. Slot 1, for example,
// fills entries 2 and 3.
AnimatorVisual::TeamColourRecord AnimatorVisual::TeamColourRecord::FromChapter(
    const TeamColourManager& colours, const Chapter& chapter)
{
    TeamColourRecord record;
    record.set = true;
    // Brings the colour channels from 0..255 to 0..1, so 51 becomes 0.2 and 255 becomes 1. The
    // gloss is copied without this factor.
    constexpr float kScale = 1.0f / 255.0f;
    for (size_t slot = 0; slot < Chapter::kPaintSlots; ++slot)
    {
        const TeamColourInfo paint = colours.GetPaint(chapter.paintIndex[slot]);
        record.colours[2 * slot] = {paint.teamColour[0] * kScale, paint.teamColour[1] * kScale,
                                    paint.teamColour[2] * kScale, 1.0f};
        record.colours[2 * slot + 1] = {paint.teamSpecular[0] * kScale,
                                        paint.teamSpecular[1] * kScale,
                                        paint.teamSpecular[2] * kScale, paint.teamGloss};
    }
    record.badge = chapter.badgePath;
    record.pattern = std::to_string(chapter.pattern);
    return record;
}

namespace
{
// Names compared as the file system does: separators and "." parts canonicalised, case
// ignored.
bool SameArtName(std::string a, std::string b)
{
    // Canonicalize edits its argument in place, which is why both names are taken by value: the
    // callers' strings stay as they were.
    fs::Canonicalize(a);
    fs::Canonicalize(b);
    return fs::EqualsNoCase(a, b);
}
}  // namespace

AnimatorDispatchExecutor::AnimatorDispatchExecutor() = default;

// The visuals outlive the executor, but they hold it as an observer and their behaviours point at
// m_updateList, a member that dies with it. Both ties are cut here. Adopted visuals were never
// given a behaviour by this class, so they are only unwatched.
AnimatorDispatchExecutor::~AnimatorDispatchExecutor()
{
    for (auto& [id, handle] : m_handles)
    {
        if (handle.visual != nullptr)
        {
            Unwatch(handle.visual);
            DetachBehaviour(handle.visual);
        }
    }
    for (const auto& [id, visual] : m_adopted)
    {
        Unwatch(visual);
    }
}

// Runs while the visual is going away, so it only forgets pointers and calls neither Unwatch nor
// DetachBehaviour. The handle itself stays in the map: later records for the id still find it and
// are not counted as unknown.
void AnimatorDispatchExecutor::OnVisualDestroyed(Visual* visual)
{
    // An animator visual names its handle; others are looked for.
    auto it = visual->IsAnimatorVisual()
                  ? m_handles.find(static_cast<AnimatorVisual*>(visual)->GetHandleID())
                  : m_handles.end();
    // The handle id is only a shortcut and has to be confirmed by comparing the pointer. An
    // adopted visual not yet claimed, for instance, may carry an id whose handle holds another
    // visual or none; the search by pointer then decides.
    if (it == m_handles.end() || it->second.visual != visual)
    {
        it = std::find_if(m_handles.begin(), m_handles.end(),
                          [visual](const auto& entry) { return entry.second.visual == visual; });
    }
    if (it != m_handles.end())
    {
        // The visual deletes its behaviour itself.
        it->second.visual = nullptr;
        it->second.attached = 0;
    }
    // A visual can also go away while it waits for its create. Without this, ClaimLoaded would
    // later hand out a dangling pointer.
    std::erase_if(m_adopted, [visual](const auto& entry) { return entry.second == visual; });
}

void AnimatorDispatchExecutor::SetLocalPlayerIndex(int32_t index)
{
    m_localPlayerIndex = index;
    // Only handles that have been told a visibility are worked out again. For the others hidden
    // and seenMask are still defaults, and a mask of 0 would hide them from every player index.
    for (auto& [id, handle] : m_handles)
    {
        if (handle.visibilityTold)
        {
            ApplyVisibility(handle);
        }
    }
}

void AnimatorDispatchExecutor::SetAllyTest(std::function<bool(uint32_t ownerID)> isAlly)
{
    // Actions already started are not chosen again; the test is asked when a later
    // StartHandledAction runs.
    m_isAlly = std::move(isAlly);
}

void AnimatorDispatchExecutor::AdoptLoaded(uint32_t id, Visual* visual)
{
    if (visual == nullptr)
    {
        return;
    }
    // emplace leaves an existing entry alone, so a second visual for the same id has to be swapped
    // in by hand below.
    auto [it, added] = m_adopted.emplace(id, visual);
    if (!added && it->second != visual)
    {
        // A second object saved under one handle id: only the last one is joined.
        Visual* previous = it->second;
        it->second = visual;
        // Unwatched before it is destroyed, so that its end does not call back into
        // OnVisualDestroyed. The map already holds the new visual by then.
        Unwatch(previous);
        if (Viz::Manager* manager = Viz::Manager::Instance())
        {
            manager->DestroyObject(previous);
        }
    }
    Watch(visual);
}

size_t AnimatorDispatchExecutor::DestroyUnclaimedLoaded()
{
    // Read before the swap, which leaves m_adopted empty.
    const size_t count = m_adopted.size();
    std::map<uint32_t, Visual*> unclaimed;
    // The loop runs over a local map, because OnVisualDestroyed erases from m_adopted and could
    // otherwise invalidate the iteration if a destruction led back there.
    unclaimed.swap(m_adopted);
    Viz::Manager* manager = Viz::Manager::Instance();
    for (const auto& [id, visual] : unclaimed)
    {
        Unwatch(visual);
        if (manager != nullptr)
        {
            manager->DestroyObject(visual);
        }
    }
    return count;
}

Visual* AnimatorDispatchExecutor::FindVisual(uint32_t id) const
{
    const AnimatorVisualHandle* handle = FindHandle(id);
    return handle != nullptr ? handle->visual : nullptr;
}

// Unlike Take, this counts nothing and leaves m_lastTaken alone, so queries do not disturb the
// records' bookkeeping. The pointer stays valid while other handles come and go, as map entries do
// not move; it ends when its own entry is erased.
const AnimatorVisualHandle* AnimatorDispatchExecutor::FindHandle(uint32_t id) const
{
    const auto it = m_handles.find(id);
    return it != m_handles.end() ? &it->second : nullptr;
}

// ---- life of visuals

void AnimatorDispatchExecutor::VisualCreate(uint32_t id, std::string_view name,
                                            const Math::Matrix43f& transform, bool persist,
                                            const Math::Vector3f& /*halfExtents*/)
{
    ++m_counts.executed;
    auto existing = m_handles.find(id);
    if (existing != m_handles.end())
    {
        // An id made again without its end: the old visual goes first.
        DestroyHandleVisual(existing->second);
        EraseHandle(existing);
    }
    // The handle is made before its visual. If no visual can be made it stays behind with its name
    // and a null visual, so later records for the id do nothing instead of counting as unknown.
    AnimatorVisualHandle& handle = m_handles[id];
    handle.name.assign(name);

    // A claimed visual skips the factory; both ways join again below.
    Visual* visual = ClaimLoaded(id, name);
    Viz::Manager* manager = Viz::Manager::Instance();
    if (visual == nullptr && manager != nullptr)
    {
        // CreateObject takes a C string and a string_view need not end in a null, hence the copy.
        const std::string path(name);
        AnimatorVisualFactory::CreateInfo start{transform, id};
        visual = RequireVisual(
            manager->CreateObject(path.c_str(), &start, AnimatorVisualFactory::kWithCreateInfo));
        if (visual == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, "SIMVIS",
                                  "No visual could be made for '%s' (handle %u).", path.c_str(),
                                  id);
            return;
        }
    }
    // Reached with null only when there is no manager; the failure of an existing manager has been
    // logged above.
    if (visual == nullptr)
    {
        return;
    }
    visual->SetPersistent(persist);
    if (AnimatorVisual* animatorVisual =
            visual->IsAnimatorVisual() ? static_cast<AnimatorVisual*>(visual) : nullptr)
    {
        // Its bounds are its models' boxes: the simulation's half extents are not needed.
        animatorVisual->SetHandleID(id);
    }
    // This sets handle.visual, which BehaviourOf reads on the next line, so the transform can only
    // be given afterwards. The handle id is set earlier because the m_visualMade callback runs
    // inside this call.
    AttachBehaviour(id, handle, visual);
    if (VisBehaviour* behaviour = BehaviourOf(&handle))
    {
        // Needed above all for a claimed visual, which was not given the record's transform
        // through CreateInfo. It is set without interpolation, as there is no earlier step to move
        // from.
        behaviour->SetTransform(transform, false, 1.0f);
    }
    ++m_counts.created;
}

void AnimatorDispatchExecutor::VisualClone(uint32_t id, uint32_t sourceID)
{
    ++m_counts.executed;
    auto existing = m_handles.find(id);
    // When both ids are the same, destroying the old visual would destroy the source too. That
    // case is left untouched here and ends in the branch below, where try_emplace keeps the
    // existing handle and the record counts as unknown.
    if (existing != m_handles.end() && id != sourceID)
    {
        DestroyHandleVisual(existing->second);
        EraseHandle(existing);
    }
    // Looked up after the erase above, so the pointer cannot refer to the entry just removed. It
    // also survives the insertion of the new handle, which is why source->name can still be read
    // after m_handles[id].
    const AnimatorVisualHandle* source = FindHandle(sourceID);
    if (source == nullptr || id == sourceID)
    {
        // Still a handle, without a visual, so that the id's later records find it.
        ++m_counts.unknownIDs;
        m_handles.try_emplace(id);
        return;
    }
    Visual* sourceVisual = source->visual;
    AnimatorVisualHandle& handle = m_handles[id];
    handle.name = source->name;
    Viz::Manager* manager = Viz::Manager::Instance();
    if (sourceVisual == nullptr || manager == nullptr)
    {
        return;
    }
    Visual* clone = RequireVisual(manager->CloneObject(sourceVisual));
    if (clone == nullptr)
    {
        return;
    }
    if (clone->IsAnimatorVisual())
    {
        static_cast<AnimatorVisual*>(clone)->SetHandleID(id);
    }
    AttachBehaviour(id, handle, clone);
    if (VisBehaviour* behaviour = BehaviourOf(&handle))
    {
        // The clone's own transform is handed to its new behaviour, since this record carries
        // none.
        behaviour->SetTransform(clone->GetTransform(), false, 1.0f);
    }
    ++m_counts.created;
}

void AnimatorDispatchExecutor::VisualDestroy(uint32_t id)
{
    ++m_counts.executed;
    auto it = m_handles.find(id);
    if (it == m_handles.end())
    {
        ++m_counts.unknownIDs;
        return;
    }
    DestroyHandleVisual(it->second);
    EraseHandle(it);
    // Counts known ids whether or not they had a visual: a create that failed followed by its
    // destroy gives created 0 and destroyed 1.
    ++m_counts.destroyed;
}

void AnimatorDispatchExecutor::VisualOrphan(uint32_t id)
{
    ++m_counts.executed;
    auto it = m_handles.find(id);
    if (it == m_handles.end())
    {
        ++m_counts.unknownIDs;
        return;
    }
    // The visual lives on in Viz::Manager with no handle. It is unwatched because nothing here
    // refers to it any more, loses the behaviour that would feed it further records, and stops
    // being persistent.
    if (Visual* visual = it->second.visual)
    {
        Unwatch(visual);
        DetachBehaviour(visual);
        visual->SetPersistent(false);
    }
    EraseHandle(it);
    ++m_counts.orphaned;
}

void AnimatorDispatchExecutor::SetEntityAnimatorInfo(uint32_t id, int32_t animatorID)
{
    if (AnimatorVisual* visual = AnimatorVisualOf(Take(id)))
    {
        visual->SetEntityInfo(animatorID);
    }
}

void AnimatorDispatchExecutor::SetEntityID(uint32_t id, uint32_t entityID)
{
    if (AnimatorVisualHandle* handle = Take(id))
    {
        // Stored on the handle, so it is kept even when there is no visual.
        handle->entityID = entityID;
    }
}

void AnimatorDispatchExecutor::PreFirstSimulate(uint32_t id, float stepTime)
{
    AnimatorVisualHandle* handle = Take(id);
    VisBehaviour* behaviour = BehaviourOf(handle);
    if (behaviour == nullptr)
    {
        return;
    }
    // A step time of zero or less keeps the behaviour's present rate and avoids dividing by zero.
    // A step of 0.125 s gives a rate of 8.
    if (stepTime > 0.0f)
    {
        behaviour->SetStepRate(1.0f / stepTime);
    }
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        // ApplyVisibility speaks to the manager only when the flag changes, so the state the
        // behaviour has now is passed on once here, changed or not.
        manager->SetObjectVisible(handle->visual, behaviour->IsVisible());
    }
}

void AnimatorDispatchExecutor::SetVisibility(uint32_t id, bool hidden, uint32_t seenMask)
{
    AnimatorVisualHandle* handle = Take(id);
    if (handle == nullptr)
    {
        return;
    }
    // Remembered even without a visual or behaviour. SetLocalPlayerIndex reads these fields when
    // it applies the visibility again.
    handle->visibilityTold = true;
    handle->hidden = hidden;
    handle->seenMask = seenMask;
    ApplyVisibility(*handle);
}

void AnimatorDispatchExecutor::SetMaterialID(uint32_t id, dca::Key material)
{
    AnimatorVisual* visual = AnimatorVisualOf(Take(id));
    MaterialManager* materials = MaterialManager::Instance();
    // Only the first material stays: a later one is not even registered.
    if (visual == nullptr || materials == nullptr || material == dca::Key::INVALID ||
        visual->GetMaterialID() != -1)
    {
        return;
    }
    // The key is turned into its text and looked up again in Dictionary, because the material
    // manager takes a Dictionary::Key and not a dca::Key. The index it returns replaces the -1
    // that marks a visual without a material.
    visual->SetMaterialID(
        materials->AddMaterial(Dictionary::Instance().GetKey(dca::GetString(material))));
}

void AnimatorDispatchExecutor::SetTransform(uint32_t id, const Math::Matrix43f& transform,
                                            bool interpolate, float duration)
{
    AnimatorVisualHandle* handle = Take(id);
    if (handle == nullptr)
    {
        return;
    }
    // Counts the record once its handle is known, even if there is no visual to move.
    ++m_counts.moved;
    if (VisBehaviour* behaviour = BehaviourOf(handle))
    {
        behaviour->SetTransform(transform, interpolate, duration);
    }
}

void AnimatorDispatchExecutor::SetPersist(uint32_t id, bool persist)
{
    AnimatorVisualHandle* handle = Take(id);
    if (handle != nullptr && handle->visual != nullptr)
    {
        handle->visual->SetPersistent(persist);
    }
}

void AnimatorDispatchExecutor::SetTargetTransform(uint32_t id, dca::Key name,
                                                  const Math::Matrix43f& transform)
{
    if (VisBehaviour* behaviour = BehaviourOf(Take(id)))
    {
        behaviour->GetTargets().SetTargetTransform(name, transform);
    }
}

void AnimatorDispatchExecutor::SetTargetVisual(uint32_t id, dca::Key name, uint32_t targetID)
{
    VisBehaviour* behaviour = BehaviourOf(Take(id));
    if (behaviour == nullptr)
    {
        return;
    }
    // The target is found with FindHandle and not Take: the record has already been counted, and
    // m_lastTaken should stay at the handle it is addressed to. An unknown target is therefore not
    // added to unknownIDs.
    const AnimatorVisualHandle* target = FindHandle(targetID);
    // A non-null behaviour implies that the target handle and its visual both exist, which the use
    // of target->visual relies on.
    if (BehaviourOf(target) != nullptr)
    {
        behaviour->GetTargets().SetTargetVisual(name, target->visual);
    }
}

// ---- data of the animator

void AnimatorDispatchExecutor::SetVariable(uint32_t id, std::string_view name, float value,
                                           bool interpolate)
{
    VisBehaviour* behaviour = BehaviourOf(Take(id));
    // A value that now changes between steps puts the behaviour on its update list.
    if (behaviour != nullptr && behaviour->SetVariable(dca::GetKey(name), value, interpolate) &&
        behaviour->GetUpdateList() != nullptr)
    {
        behaviour->GetUpdateList()->Add(behaviour);
    }
}

void AnimatorDispatchExecutor::FireEvent(uint32_t id, std::string_view name)
{
    // Only animator visuals take events; for a visual of another kind the record is counted and
    // dropped.
    if (AnimatorVisual* visual = AnimatorVisualOf(Take(id)))
    {
        visual->TriggerEvent(dca::GetKey(name));
        visual->RefreshPendingWork();
    }
}

void AnimatorDispatchExecutor::SetState(uint32_t id, dca::Key stateMachine, dca::Key state,
                                        float delaySeconds)
{
    if (VisBehaviour* behaviour = BehaviourOf(Take(id)))
    {
        behaviour->SetState(stateMachine, state, delaySeconds);
    }
}

void AnimatorDispatchExecutor::StartHandledAction(uint32_t id, uint32_t handle, dca::Key allyAction,
                                                  dca::Key enemyAction, uint32_t ownerID,
                                                  int32_t persist, float /*delaySeconds*/,
                                                  float parameter, const Math::Matrix43f* transform)
{
    AnimatorVisual* visual = AnimatorVisualOf(Take(id));
    if (visual == nullptr)
    {
        return;
    }
    dca::Key action = allyAction;
    // The test is asked only when the two actions differ and a test is set. With ally action A and
    // enemy action B, an owner for whom it returns false gets B; an allied owner, or no test at
    // all, gets A.
    if (enemyAction != allyAction && m_isAlly && !m_isAlly(ownerID))
    {
        action = enemyAction;
    }
    // StopHandledAction converts the handle the same way and also passes the invalid attachment,
    // so a stop names the same id. The two calls must change together.
    visual->StartAction(action, parameter, persist != 0, static_cast<int32_t>(handle),
                        Dictionary::Key::INVALID, transform);
    visual->RefreshPendingWork();
}

void AnimatorDispatchExecutor::StopHandledAction(uint32_t id, uint32_t handle)
{
    if (AnimatorVisual* visual = AnimatorVisualOf(Take(id)))
    {
        visual->StopAction(static_cast<int32_t>(handle), Dictionary::Key::INVALID);
    }
}

void AnimatorDispatchExecutor::SetActionParameter(uint32_t id, dca::Key parameter, dca::Key value)
{
    if (AnimatorVisual* visual = AnimatorVisualOf(Take(id)))
    {
        visual->GetDCAContext().SetVariable(parameter, value);
    }
}

// ---- passed on

void AnimatorDispatchExecutor::SetTextVariable(uint32_t id, std::string_view name,
                                               std::string_view value)
{
    // Forwarded kinds count themselves because they do not go through Take. No handle is looked
    // up, so an id unknown here still reaches the next sink and does not raise unknownIDs.
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->SetTextVariable(id, name, value);
    }
}

void AnimatorDispatchExecutor::StartAction(uint32_t id, std::string_view action, int32_t persist,
                                           float delaySeconds, int32_t third, int32_t fourth)
{
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->StartAction(id, action, persist, delaySeconds, third, fourth);
    }
}

void AnimatorDispatchExecutor::SetActorVariable(uint32_t id, std::string_view name,
                                                uint32_t actorEntityID)
{
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->SetActorVariable(id, name, actorEntityID);
    }
}

void AnimatorDispatchExecutor::SetTransformVariable(uint32_t id, std::string_view name,
                                                    const Math::Matrix43f& transform)
{
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->SetTransformVariable(id, name, transform);
    }
}

void AnimatorDispatchExecutor::StartActionAt(uint32_t id, dca::Key action,
                                             const Math::Matrix43f& transform, float delaySeconds,
                                             int32_t flag)
{
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->StartActionAt(id, action, transform, delaySeconds, flag);
    }
}

void AnimatorDispatchExecutor::SetViewerTextVariable(uint32_t id, std::string_view name,
                                                     uint32_t ownerID, std::string_view allyText,
                                                     std::string_view enemyText,
                                                     std::string_view neutralText)
{
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->SetViewerTextVariable(id, name, ownerID, allyText, enemyText, neutralText);
    }
}

void AnimatorDispatchExecutor::SetViewerVariable(uint32_t id, std::string_view name,
                                                 uint32_t ownerID, float allyValue,
                                                 float otherValue)
{
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->SetViewerVariable(id, name, ownerID, allyValue, otherValue);
    }
}

void AnimatorDispatchExecutor::SetTeamColour(uint32_t id, std::string_view chapterName)
{
    ++m_counts.executed;
    if (const TeamColourManager* colours = TeamColourManager::Instance())
    {
        // Shown here and then forwarded, unlike the kinds that are only passed on. ShowChapter
        // runs whether or not a next sink is set.
        ShowChapter(id, colours->FindChapter(chapterName));
    }
    // The recordings go on as without a visual layer.
    if (m_next != nullptr)
    {
        m_next->SetTeamColour(id, chapterName);
    }
}

void AnimatorDispatchExecutor::ShowChapter(uint32_t id, const Chapter& chapter)
{
    // Searches directly instead of calling Take, since this is also a public call outside the
    // records: it must not raise the executed or unknown counts or move m_lastTaken.
    const auto it = m_handles.find(id);
    AnimatorVisual* visual = it != m_handles.end() ? AnimatorVisualOf(&it->second) : nullptr;
    const TeamColourManager* colours = TeamColourManager::Instance();
    if (visual != nullptr && colours != nullptr)
    {
        visual->SetTeamColour(AnimatorVisual::TeamColourRecord::FromChapter(*colours, chapter),
                              Dictionary::Key::INVALID);
    }
}

void AnimatorDispatchExecutor::SetWargearAttachments(uint32_t id, uint32_t ownerID,
                                                     std::string_view wargear,
                                                     std::string_view squadBlueprint, bool attach)
{
    ++m_counts.executed;
    if (m_next != nullptr)
    {
        m_next->SetWargearAttachments(id, ownerID, wargear, squadBlueprint, attach);
    }
}

void AnimatorDispatchExecutor::DestroyVisualsInSphere(const Math::Vector3f& centre, float radius)
{
    ++m_counts.executed;
    // The queue and the next sink exclude each other: with a queue set, the next sink does not see
    // the record. With neither set it is only counted. The terrain deformation records below
    // follow the same rule.
    if (m_mainThread != nullptr)
    {
        m_mainThread->DestroyVisualsInSphere(centre, radius);
    }
    else if (m_next != nullptr)
    {
        m_next->DestroyVisualsInSphere(centre, radius);
    }
}

void AnimatorDispatchExecutor::CreateTerrainDeformation(uint32_t deformationID,
                                                        std::string_view name,
                                                        const Math::Vector3f& from,
                                                        const Math::Vector3f& to, float value,
                                                        dca::Key key, int32_t flags)
{
    ++m_counts.executed;
    if (m_mainThread != nullptr)
    {
        m_mainThread->CreateTerrainDeformation(deformationID, name, from, to, value, key, flags);
    }
    else if (m_next != nullptr)
    {
        m_next->CreateTerrainDeformation(deformationID, name, from, to, value, key, flags);
    }
}

void AnimatorDispatchExecutor::RemoveTerrainDeformation(uint32_t deformationID)
{
    ++m_counts.executed;
    if (m_mainThread != nullptr)
    {
        m_mainThread->RemoveTerrainDeformation(deformationID);
    }
    else if (m_next != nullptr)
    {
        m_next->RemoveTerrainDeformation(deformationID);
    }
}

void AnimatorDispatchExecutor::SetTerrainDeformationOption(uint8_t option)
{
    ++m_counts.executed;
    if (m_mainThread != nullptr)
    {
        m_mainThread->SetTerrainDeformationOption(option);
    }
    else if (m_next != nullptr)
    {
        m_next->SetTerrainDeformationOption(option);
    }
}

void AnimatorDispatchExecutor::SetTerrainDeformationValue(uint32_t firstWord, uint32_t secondWord,
                                                          float value)
{
    ++m_counts.executed;
    if (m_mainThread != nullptr)
    {
        m_mainThread->SetTerrainDeformationValue(firstWord, secondWord, value);
    }
    else if (m_next != nullptr)
    {
        m_next->SetTerrainDeformationValue(firstWord, secondWord, value);
    }
}

// ---- helpers

AnimatorVisualHandle* AnimatorDispatchExecutor::Take(uint32_t id)
{
    // Counted before the search, so executed includes the unknown ids.
    ++m_counts.executed;
    // A step issues its records in entity order: the handle after the last one taken is tried
    // before a search.
    auto it = m_handles.end();
    // m_lastTaken may be compared and stepped because EraseHandle resets it before its entry goes,
    // and inserting other handles leaves it valid. With handles 5, 9 and 12 and 5 taken last,
    // records for 5 and 9 need no search, while one for 12 does.
    if (m_lastTaken != m_handles.end())
    {
        if (m_lastTaken->first == id)
        {
            it = m_lastTaken;
        }
        else if (const auto next = std::next(m_lastTaken);
                 next != m_handles.end() && next->first == id)
        {
            it = next;
        }
    }
    if (it == m_handles.end())
    {
        it = m_handles.find(id);
    }
    if (it == m_handles.end())
    {
        ++m_counts.unknownIDs;
        return nullptr;
    }
    // Moved only on success, so an unknown id does not lose the place in the order.
    m_lastTaken = it;
    return &it->second;
}

// All removals from m_handles must come through here: a bare erase could leave m_lastTaken
// pointing at a freed entry, which the next Take would read.
void AnimatorDispatchExecutor::EraseHandle(std::map<uint32_t, AnimatorVisualHandle>::iterator it)
{
    if (it == m_lastTaken)
    {
        m_lastTaken = m_handles.end();
    }
    m_handles.erase(it);
}

VisBehaviour* AnimatorDispatchExecutor::BehaviourOf(const AnimatorVisualHandle* handle)
{
    if (handle == nullptr || handle->visual == nullptr)
    {
        return nullptr;
    }
    // Every behaviour in a handle's visual is one this executor attached.
    return static_cast<VisBehaviour*>(handle->visual->GetBehaviour());
}

AnimatorVisual* AnimatorDispatchExecutor::AnimatorVisualOf(const AnimatorVisualHandle* handle)
{
    // The kind is asked first because the static_cast below does no check of its own.
    if (handle == nullptr || handle->visual == nullptr || !handle->visual->IsAnimatorVisual())
    {
        return nullptr;
    }
    return static_cast<AnimatorVisual*>(handle->visual);
}

Visual* AnimatorDispatchExecutor::RequireVisual(Viz::Object* object)
{
    if (object == nullptr)
    {
        return nullptr;
    }
    // Null was returned earlier, so a failed cast here means an object of the wrong type and not a
    // failed creation. The callers handle null themselves.
    auto* visual = dynamic_cast<Visual*>(object);
    if (visual == nullptr)
    {
        dbFatalf("Viz::Object type not derived through Visual class.");
    }
    return visual;
}

void AnimatorDispatchExecutor::AttachBehaviour(uint32_t id, AnimatorVisualHandle& handle,
                                               Visual* visual)
{
    // The visual's slot takes ownership: the behaviour is deleted when the slot is set again,
    // emptied by DetachBehaviour, or when the visual goes.
    auto* behaviour = new VisBehaviour();
    behaviour->SetUpdateList(&m_updateList);
    visual->SetBehaviour(behaviour);  // deletes the one there before and attaches this one
    handle.attached = 1;
    handle.visual = visual;
    Watch(visual);
    // Comes last so that the callback already finds the visual through FindVisual(id), with its
    // behaviour in place.
    if (m_visualMade)
    {
        m_visualMade(visual, id);
    }
}

void AnimatorDispatchExecutor::DetachBehaviour(Visual* visual)
{
    visual->SetBehaviour(nullptr);
}

void AnimatorDispatchExecutor::ApplyVisibility(AnimatorVisualHandle& handle)
{
    VisBehaviour* behaviour = BehaviourOf(&handle);
    if (behaviour == nullptr)
    {
        return;
    }
    // The range test comes before the shift, because shifting a 32-bit value by 32 or more, or by
    // a negative number, is undefined. Index 3 with mask 8 is seen, as 1 << 3 is 8; with mask 4 it
    // is not. Index -1 fails the range and sees nothing, while kObserverIndex skips the mask.
    const bool seen = m_localPlayerIndex == kObserverIndex ||
                      (m_localPlayerIndex >= 0 && m_localPlayerIndex < 32 &&
                       (handle.seenMask & (1u << static_cast<uint32_t>(m_localPlayerIndex))) != 0);
    // Hidden wins over everything, the observer included.
    const bool visible = seen && !handle.hidden;
    if (visible == behaviour->IsVisible())
    {
        return;
    }
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->SetObjectVisible(handle.visual, visible);
    }
    // This flag is what the comparison above reads next time, so it has to change together with
    // the manager's state or later records would be skipped wrongly.
    behaviour->SetVisibleFlag(visible);
    if (AnimatorVisual* animatorVisual = AnimatorVisualOf(&handle))
    {
        animatorVisual->SetVisible(visible);
    }
}

Visual* AnimatorDispatchExecutor::ClaimLoaded(uint32_t id, std::string_view name)
{
    auto it = m_adopted.find(id);
    if (it == m_adopted.end())
    {
        return nullptr;
    }
    Visual* visual = it->second;
    // The entry goes before the names are compared, so a later create for the same id cannot claim
    // this visual again. Watching also stops here; AttachBehaviour starts it again for a visual
    // that is kept.
    m_adopted.erase(it);
    Unwatch(visual);
    const char* loadedName = visual->GetName();
    if (SameArtName(loadedName != nullptr ? loadedName : "", std::string(name)))
    {
        return visual;
    }
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->DestroyObject(visual);
    }
    return nullptr;
}

// Leaves the handle in the map with no visual; the callers erase it straight afterwards. A handle
// without a visual is accepted and left as it is.
void AnimatorDispatchExecutor::DestroyHandleVisual(AnimatorVisualHandle& handle)
{
    Visual* visual = handle.visual;
    if (visual == nullptr)
    {
        return;
    }
    // Unwatching first keeps OnVisualDestroyed from being called for a visual this class destroys
    // itself, and the handle's fields are cleared before DestroyObject so that they never name a
    // destroyed visual.
    Unwatch(visual);
    DetachBehaviour(visual);
    handle.visual = nullptr;
    handle.attached = 0;
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->DestroyObject(visual);
    }
}
