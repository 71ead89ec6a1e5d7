#pragma once

// The HUD's event cues: the five cue slots of the event-cue panel (panel slot 29). A new cue
// slides in at the top and pushes the older ones down; each fades out after 15 seconds. A cue
// with a position can be clicked (or reached with input key 32) to move the camera there; a
// tutorial cue opens a pop-up with a title, a text, up to three pictures and optional speech.
//
// AddCue and AddPositionalCue may be called from any thread (the cue classes run inside the
// cue manager on the simulation's thread): they only append to the pending queue under a
// recursive mutex, which also guards the shown list and the recent-target map. Everything else
// runs on the main thread.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/bindings/binding.h"

class GameInfo;
class SFButton;
class SFImage;
class SFText;
class SFWidget;

// What a caller hands to the add operations: a cue type's tuning record and, for the tutorial
// cues that scripts make, the tutorial flag, three picture names and a speech name.
struct EventCueRequest
{
    ModTuning::UIInfo::EventCueInfo info;
    bool tutorial = false;
    std::string pictures[3];  // at most 127 characters each
    std::string speech;       // at most 255 characters
};

// One cue as the binding keeps it.
struct CueEntry
{
    LocString text;
    LocString description;
    bool tutorial = false;
    bool unread = false;
    bool hasPosition = false;
    int32_t ageState = 0;  // kShown or kFading
    Math::Vector3f position;
    uint32_t timerStart = 0;  // milliseconds of the environment's clock at show
    uint32_t colour = 0;      // 0xFFFFFFFF (-1) for tutorial cues
    char iconName[128] = {};
    char pictureNames[3][128] = {};
    char speechName[256] = {};
    uint32_t targetId = 0;  // a squad or entity id, 0 for none
    int32_t slotIndex = -1;
    bool tieToTarget = false;
    bool important = false;
    bool remove = false;

    static constexpr int32_t kShown = 0;
    static constexpr int32_t kFading = 2;
};

// What the binding reads of and does to the rest of the game; the default one
// (MakeDefaultEventCuesEnvironment) reads the running game, tests give their own. The add
// operations call IsHUDNoticeSwitchSet, GetGameType and GetTickCount from their caller's
// thread; everything else is called on the main thread.
class EventCuesEnvironment
{
public:
    virtual ~EventCuesEnvironment() = default;

    // The UI clock in milliseconds (entry timers, hold timer, speech timer).
    virtual uint32_t GetTimeMilliseconds() const = 0;
    // The match description whose HUD-notice switch IsHUDNoticeSwitchSet reads (any thread).
    virtual void SetMatchDescription(const GameInfo* /*description*/) {}
    // The match description's HUD-notice switch; clear without a description.
    virtual bool IsHUDNoticeSwitchSet() const = 0;
    virtual uint32_t GetGameType() const = 0;
    // The world's tick count and the tuning's "under_attack_event_delay" in ticks.
    virtual int32_t GetTickCount() const = 0;
    virtual int32_t GetUnderAttackDelayTicks() const = 0;
    // Whether an entity visible in the camera's view belongs to the squad of this id (or,
    // without a squad, has this entity id).
    virtual bool IsTargetOnScreen(uint32_t targetId) const = 0;
    // Moves the camera to a world position at once.
    virtual void MoveCamera(const Math::Vector3f& position) = 0;
    // Plays a UI sound (name, priority -1).
    virtual void PlaySound(const char* name) = 0;
    // The subtitle manager: speech queued or being spoken, and its override state.
    virtual bool IsSubtitleSpeaking() const = 0;
    virtual bool IsSubtitleOverride() const = 0;
    // Plays a speech as a streamed sound into the handle; false when it cannot play.
    virtual bool PlaySpeech(const char* name, murmel::PooledHandle& handle) = 0;
};

std::unique_ptr<EventCuesEnvironment> MakeDefaultEventCuesEnvironment();

class BindingEventCues : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 29;
    static constexpr int32_t kSlotCount = 5;
    static constexpr uint32_t kFadeMilliseconds = 15000;
    static constexpr uint32_t kGoneMilliseconds = 16000;
    static constexpr uint32_t kHoldMilliseconds = 15000;
    static constexpr uint32_t kSpeechHideMilliseconds = 3000;
    static constexpr int32_t kJumpKey = 32;
    static constexpr const char* kTutorialSound = "ui/fe/x_x_ui_text_printing";
    static constexpr const char* kImportantSound = "ui/onlineeventsui/playerdropped";
    static constexpr const char* kPicturePrefix = "data:ui/textures/generic/";

    explicit BindingEventCues(BindingHost* host);
    BindingEventCues(BindingHost* host, std::unique_ptr<EventCuesEnvironment> environment);
    ~BindingEventCues() override;

    // Any thread. A tutorial cue's sound plays at the next Update (the audio library runs on
    // the main thread).
    void AddCue(const EventCueRequest& request);
    void AddPositionalCue(const EventCueRequest& request, const Math::Vector3f& position,
                          uint32_t targetId, bool tieToTarget);

    // Binding
    void Precache() override {}
    void RefreshHotkeys() override {}
    bool IsActive(const BindingUpdateContext&) override { return true; }
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void Advance(float) override {}
    void Execute(const BindingUpdateContext& context) override;
    void OnWidgetPressed(const BindingUpdateContext&, int32_t) override {}
    bool OnInput(const Plat::InputEvent* event) override;
    void BeginTargeting() override {}
    void UpdateTargetCursor(const BindingUpdateContext&) override {}
    void EndTargeting() override {}

    // The movie's "InsertNewEvent": the slide-in ended; lays the shown entries out in slots.
    void OnInsertNewEvent(const char* args);
    // Fades and removes shown entries by their timers and remove flags.
    void AgeShownCues();
    // Press handlers of the slot icons (and the slide-in icon) and of the pop-up's close.
    void OnSlotIconPressed(SFWidget* icon, const char* args);
    void OnSlotIconReleasedOutside(SFWidget* icon, const char* args);
    void OnTutorialClosePressed(SFWidget* button, const char* args);
    void OnTutorialCloseReleasedOutside(SFWidget* button, const char* args);
    // Stops the tutorial speech and releases its handle (also the letterbox task's call).
    void StopTutorialSpeech();
    // From `index` (0 when past the end) the first shown entry with a position, wrapping; 0
    // when none has.
    int32_t FindNextPositionalCue(int32_t index) const;

    // The match description of the running match (null: none); its HUD-notice switch drops
    // every cue while set.
    void SetMatchDescription(const GameInfo* description);

    // State, for the HUD and tests
    std::vector<CueEntry> GetShownCues() const;
    size_t GetPendingCount() const;
    bool IsReady() const { return m_ready; }
    uint32_t GetRememberedTarget() const { return m_rememberedTarget; }
    int32_t GetJumpIndex() const { return m_jumpIndex; }
    bool IsHolding() const { return m_hold; }
    bool IsSpeechPending() const { return m_speechPending; }

private:
    bool PassesFilters(int32_t cueType, bool positional) const;
    CueEntry MakeEntry(const EventCueRequest& request);
    void Slot(int32_t index, SFWidget*& clip, SFText*& text, SFButton*& icon) const;
    void RemoveEntry(std::list<CueEntry>::iterator& it, int32_t slot);
    void ShowFront(CueEntry entry);
    void Jump(const CueEntry& entry);
    void Darken(int32_t slot, bool darken);
    void Press(SFWidget* icon, bool releasedOutside);
    void OpenTutorial(CueEntry& entry, int32_t slot);
    void HidePopup();

    std::unique_ptr<EventCuesEnvironment> m_env;
    uint32_t m_rememberedTarget = 0;
    bool m_ready = true;

    SFWidget* m_newnew = nullptr;
    SFWidget* m_slotAnim = nullptr;
    SFText* m_slotAnimText = nullptr;
    SFButton* m_slotAnimIcon = nullptr;
    SFWidget* m_slotClips[kSlotCount] = {};
    SFText* m_slotTexts[kSlotCount] = {};
    SFButton* m_slotIcons[kSlotCount] = {};
    SFWidget* m_intelEvent = nullptr;
    SFWidget* m_popup = nullptr;
    SFWidget* m_popupMidLow = nullptr;
    SFWidget* m_popupBottom = nullptr;
    SFButton* m_popupIcon = nullptr;
    SFButton* m_popupClose = nullptr;
    SFText* m_tipText = nullptr;
    SFText* m_basicText = nullptr;
    SFImage* m_images[3] = {};
    uint32_t m_slotAnimColour = 0;
    bool m_slotAnimColourSet = false;

    std::list<CueEntry> m_shown;  // newest first, at most five

    murmel::PooledHandle m_speech;
    uint32_t m_speechTimerStart = 0;
    bool m_speechPending = false;
    bool m_speechWasActive = false;

    int32_t m_jumpIndex = 0;
    bool m_noViewer = false;

    mutable std::recursive_mutex m_mutex;
    std::list<CueEntry> m_pending;                              // arrival order
    std::vector<std::pair<uint32_t, int32_t>> m_recentTargets;  // sorted by target id
    int32_t m_tutorialSoundsDue = 0;  // tutorial cues queued since the last Update

    bool m_hold = false;
    uint32_t m_holdStart = 0;
};
