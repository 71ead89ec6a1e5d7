/*
 * Plays the speaking portrait of the briefing as a queue of actions that share one video widget.
 * The queue begins an action when it reaches the front, updates it each tick and destroys it once
 * it reports finished. Destruction is what stops the video and the sound, so an action must be
 * gone before its successor begins. An action whose Begin fails is dropped, and an empty queue
 * falls back to the standby loop, which resumes from a position kept for the whole process.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomportraitactions.h"

#include <utility>

#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/murmel/murmel.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr int32_t kSoundPriority = 0;
constexpr int32_t kStopAtOnce = 1;
// Outlives the idle actions: the destructor of one writes it and Begin of the next seeks to it.
float g_standbyPosition = 0.0f;
}  // namespace

// ---- Base

WarRoomPortraitAction::WarRoomPortraitAction(SFDivXMovie* video, float timer)
    : m_video(video), m_timer(timer)
{
}

WarRoomPortraitAction::~WarRoomPortraitAction()
{
    if (m_video != nullptr)
    {
        m_video->Stop();
        m_video->SetVisible(false);
    }
    ReleaseSound();
}

bool WarRoomPortraitAction::Update(float seconds)
{
    if (m_timer > 0.0f)
    {
        m_timer -= seconds;
        // True only in the update that crosses zero: a timer of 0.5 with steps of 0.2 finishes on
        // the third. A further call would return false, so the caller must act on the first true.
        return m_timer <= 0.0f;
    }
    return false;
}

float WarRoomPortraitAction::GetStandbyPosition()
{
    return g_standbyPosition;
}

void WarRoomPortraitAction::SetStandbyPosition(float seconds)
{
    g_standbyPosition = seconds;
}

bool WarRoomPortraitAction::OpenVideo(const char* file)
{
    return m_video != nullptr && m_video->Open(file, kActor);
}

void WarRoomPortraitAction::ReleaseSound()
{
    if (m_sound)
    {
        murmel::free(m_sound, kStopAtOnce);
        m_sound.reset();
    }
}

// ---- Idle

WarRoomPortraitActionIdle::WarRoomPortraitActionIdle(SFDivXMovie* video, float timer)
    : WarRoomPortraitAction(video, timer)
{
}

WarRoomPortraitActionIdle::~WarRoomPortraitActionIdle()
{
    // Read here because the base destructor, which runs next, stops the video. An idle action that
    // never began leaves the saved position alone.
    if (m_started && m_video != nullptr)
    {
        SetStandbyPosition(m_video->GetTime());
    }
}

bool WarRoomPortraitActionIdle::Begin()
{
    ReleaseSound();
    if (!OpenVideo(kStandbyVideo))
    {
        return false;
    }
    m_video->SeekTo(GetStandbyPosition());
    m_video->SetVisible(true);
    m_started = true;
    return true;
}

// ---- Transition

WarRoomPortraitActionTransition::WarRoomPortraitActionTransition(SFDivXMovie* video, float timer)
    : WarRoomPortraitAction(video, timer)
{
}

bool WarRoomPortraitActionTransition::Begin()
{
    ReleaseSound();
    // The noise starts before the video is tried; if the video does not open, the queue destroys
    // the action and the destructor stops the sound.
    murmel::play(kStaticSound, m_sound, kSoundPriority);
    if (!OpenVideo(kStaticVideo))
    {
        return false;
    }
    m_video->Restart();
    m_video->SetVisible(true);
    return true;
}

// ---- Briefing

WarRoomPortraitActionBriefing::WarRoomPortraitActionBriefing(SFDivXMovie* video,
                                                             const BriefingEntry& entry,
                                                             SFWidget* intercepted)
    : WarRoomPortraitAction(video, -1.0f), m_entry(entry), m_intercepted(intercepted)
{
}

std::string WarRoomPortraitActionBriefing::MakePortraitPath(const char* name)
{
    if (name == nullptr || *name == '\0' || !fs::FilePath::IsPlainFileName(name))
    {
        return {};
    }
    return std::string(kPortraitFolder) + name + ".lua";
}

bool WarRoomPortraitActionBriefing::PlayEvent(int32_t index)
{
    const char* name = m_entry.audioFilePaths[static_cast<size_t>(index)].data();
    if (murmel::play(name, m_sound, kSoundPriority))
    {
        return true;
    }
    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Audio, name, "%s", kMissing);
    return false;
}

bool WarRoomPortraitActionBriefing::Begin()
{
    // An entry without a first sound counts as finished at once, whatever video it names.
    if (m_entry.audioFilePaths.empty() || m_entry.audioFilePaths.front()[0] == '\0')
    {
        return false;
    }
    m_eventIndex = 0;
    if (!PlayEvent(0))
    {
        return false;
    }
    bool intercepted = false;
    const char* file = m_entry.videoFilePath.data();
    if (*file != '\0')
    {
        // A missing or unacceptable video does not fail the entry: it is logged, the picture is
        // hidden and the speech goes on.
        const std::string path = MakePortraitPath(file);
        if (!path.empty() && OpenVideo(path.c_str()))
        {
            m_video->Restart();
            m_video->SetVisible(true);
            Velloc state("portrait", false);
            bool flag = false;
            // The definition file is read a second time, as data, for this flag; if loading or the
            // lookup fails, the result stays false.
            intercepted = VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data) &&
                          state.GetBoolean("intercepted_vox", flag) && flag;
        }
        else
        {
            dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Data, file, "%s", kMissing);
            if (m_video != nullptr)
            {
                m_video->Stop();
                m_video->SetVisible(false);
            }
        }
    }
    if (m_intercepted != nullptr)
    {
        // Set in both directions, so a mark left by an earlier entry goes away.
        m_intercepted->SetVisible(intercepted);
    }
    return true;
}

bool WarRoomPortraitActionBriefing::Update(float /*seconds*/)
{
    if (m_sound && m_sound->active())
    {
        return false;
    }
    // Begin played event 0, so with three events this plays 1 and 2 and finishes on reaching 3. An
    // event that fails to play leaves nothing active and is passed over on the next update.
    ++m_eventIndex;
    if (m_eventIndex >= static_cast<int32_t>(m_entry.audioFilePaths.size()))
    {
        return true;
    }
    PlayEvent(m_eventIndex);
    return false;
}

// ---- Queue

void WarRoomPortraitQueue::Add(std::unique_ptr<WarRoomPortraitAction> action)
{
    if (action == nullptr)
    {
        return;
    }
    if (m_actions.empty() && !action->Begin())
    {
        return;
    }
    m_actions.push_back(std::move(action));
}

void WarRoomPortraitQueue::Update(float seconds, SFDivXMovie* video)
{
    if (m_actions.empty())
    {
        // The standby loop begins as any action added to an empty queue does, so that the
        // portrait never stays blank.
        Add(std::make_unique<WarRoomPortraitActionIdle>(video, -1.0f));
        return;
    }
    if (!m_actions.front()->Update(seconds))
    {
        return;
    }
    // Removed before the next Begin: the destructor stops and hides the shared video, which would
    // otherwise blank the picture just opened.
    m_actions.pop_front();
    while (!m_actions.empty() && !m_actions.front()->Begin())
    {
        m_actions.pop_front();
    }
}

void WarRoomPortraitQueue::Clear()
{
    while (!m_actions.empty())
    {
        m_actions.pop_back();
    }
}
