#pragma once

// The briefing's speaking portrait is driven by a queue of portrait actions: a static-noise
// transition, the briefing's speech entries played one after another with the speaker's
// portrait video, and the idle loop of the operator on standby. Main thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/murmel/pooledcontainer.h"
#include "game/gamemod/campaign/campaignquest.h"

class SFDivXMovie;
class SFWidget;

class WarRoomPortraitAction
{
public:
    enum Kind : int32_t
    {
        kIdle = 1,
        kTransition = 2,
        kBriefing = 3,
    };
    // Every portrait video is opened for this actor: its texture carries the actor's name, and
    // the portrait clip of the movie shows that texture.
    static constexpr const char* kActor = "bridge/vessa";
    static constexpr const char* kPortraitFolder = "movies:portraits/";
    static constexpr const char* kStandbyVideo = "movies:portraits/standby.lua";
    static constexpr const char* kStaticVideo = "movies:portraits/speech_missing.lua";
    static constexpr const char* kStaticSound = "MISC/static/x_x_fe_static";
    static constexpr const char* kMissing = "Content Missing!";
    static constexpr const char* kContentSource = "WarRoomPortraitAction";

    // A negative timer is no time limit.
    WarRoomPortraitAction(SFDivXMovie* video, float timer);
    // Stops and hides the video, stops (method 1) and releases the sound.
    virtual ~WarRoomPortraitAction();
    WarRoomPortraitAction(const WarRoomPortraitAction&) = delete;
    WarRoomPortraitAction& operator=(const WarRoomPortraitAction&) = delete;

    virtual int32_t GetKind() const = 0;
    // True when the action must be updated; false when it is already finished.
    virtual bool Begin() = 0;
    // True when finished. A positive timer runs down and finishes at 0 or below; a timer of 0
    // or less never finishes.
    virtual bool Update(float seconds);

    float GetTimer() const { return m_timer; }
    const murmel::PooledHandle& GetSound() const { return m_sound; }

    // Where the standby video was when the last idle action ended (process-wide).
    static float GetStandbyPosition();
    static void SetStandbyPosition(float seconds);

protected:
    // Opens the portrait definition file for the actor; false when there is no video widget or
    // it does not open.
    bool OpenVideo(const char* file);
    void ReleaseSound();

    SFDivXMovie* m_video = nullptr;
    murmel::PooledHandle m_sound;
    float m_timer = -1.0f;
};

// The operator on standby, looped; it resumes where the previous idle action left it.
class WarRoomPortraitActionIdle : public WarRoomPortraitAction
{
public:
    WarRoomPortraitActionIdle(SFDivXMovie* video, float timer);
    ~WarRoomPortraitActionIdle() override;
    int32_t GetKind() const override { return kIdle; }
    bool Begin() override;
    bool IsStarted() const { return m_started; }

private:
    bool m_started = false;
};

// Static noise between speakers: its sound and the missing-speech video.
class WarRoomPortraitActionTransition : public WarRoomPortraitAction
{
public:
    WarRoomPortraitActionTransition(SFDivXMovie* video, float timer);
    int32_t GetKind() const override { return kTransition; }
    bool Begin() override;
};

// One briefing speech entry: its sound events one after another (off-map) with the portrait
// of its definition file; the intercepted widget shows while the file says "intercepted_vox".
class WarRoomPortraitActionBriefing : public WarRoomPortraitAction
{
public:
    WarRoomPortraitActionBriefing(SFDivXMovie* video, const BriefingEntry& entry,
                                  SFWidget* intercepted);
    int32_t GetKind() const override { return kBriefing; }
    bool Begin() override;
    bool Update(float seconds) override;
    int32_t GetEventIndex() const { return m_eventIndex; }

    // The portrait definition file of an entry's plain video name: the portrait folder, the
    // name and ".lua"; empty for a name that is no plain file name (folders, "..") or empty.
    static std::string MakePortraitPath(const char* name);

private:
    bool PlayEvent(int32_t index);

    BriefingEntry m_entry;
    int32_t m_eventIndex = 0;
    SFWidget* m_intercepted = nullptr;
};

// First in, first out; the front action runs.
class WarRoomPortraitQueue
{
public:
    WarRoomPortraitQueue() = default;
    ~WarRoomPortraitQueue() { Clear(); }
    WarRoomPortraitQueue(const WarRoomPortraitQueue&) = delete;
    WarRoomPortraitQueue& operator=(const WarRoomPortraitQueue&) = delete;

    // Into an empty queue the action begins at once; one whose Begin reports it finished is
    // deleted instead of queued.
    void Add(std::unique_ptr<WarRoomPortraitAction> action);
    // An empty queue gets an idle action without time limit (not begun). Otherwise the front
    // action is updated; while it reports finished it goes and the next one begins.
    void Update(float seconds, SFDivXMovie* video);
    void Clear();
    bool IsEmpty() const { return m_actions.empty(); }
    size_t GetCount() const { return m_actions.size(); }
    const WarRoomPortraitAction* Front() const
    {
        return m_actions.empty() ? nullptr : m_actions.front().get();
    }
    const WarRoomPortraitAction* At(size_t index) const
    {
        return index < m_actions.size() ? m_actions[index].get() : nullptr;
    }

private:
    std::deque<std::unique_ptr<WarRoomPortraitAction>> m_actions;
};
