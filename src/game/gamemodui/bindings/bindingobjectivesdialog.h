#pragma once

// The large objective pop-ups of campaign games (ObjectiveDialogPanel), shown one after
// another from a queue. A new-objective pop-up, which scripts request through a task, fills
// the primary or the secondary box, plays "in" at once and "out" after five seconds; when the
// movie reports "OnOutAnimEnd" the objective it announced becomes visible in the objective
// list (the change reaches the objective table before the next step, RequestObjectiveVisible). A
// completed pop-up, which the objective list requests, shows the objective's completion text in the
// completed box until the movie reports "OnCompleteAnimEnd". The queue lives as long as the
// binding, bound or not. Main thread.

#include <array>
#include <cstdint>
#include <deque>

#include "engine/localizer/locstring.h"
#include "engine/platform/timer.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingobjectives.h"

class SFText;
class SFWidget;

// One queued pop-up.
struct ObjectivePopup
{
    static constexpr int32_t kNewObjective = 1;
    static constexpr int32_t kCompleted = 2;

    int32_t kind = kNewObjective;
    int32_t objectiveId = 0;
    LocString title;
    LocString text;
    int32_t box = -1;  // 0 primary, 1 secondary; -1 for a completed pop-up
};

class BindingObjectivesDialog : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 23;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kBoxCount = 2;
    static constexpr float kHoldSeconds = 5.0f;

    // The objectives come from the running match's table unless a source is given.
    explicit BindingObjectivesDialog(BindingHost* host, ObjectiveTableSource source = {});
    ~BindingObjectivesDialog() override;

    // Binding
    // Campaign games only.
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // Queues a new-objective pop-up for box 0 (primary) or 1 (secondary) that reveals the
    // objective `objectiveId` when it has gone (0 reveals none). Any other box is refused,
    // traced: false and nothing queued.
    bool QueuePopup(const LocString& title, const LocString& text, int32_t box,
                    int32_t objectiveId);
    // Queues the completed pop-up of an objective.
    void QueueCompletedPopup(int32_t objectiveId);

    // The movie's commands.
    void OnOutAnimEnd(const char* args);
    void OnCompleteAnimEnd(const char* args);

    // State, for the HUD's readers and tests
    const std::deque<ObjectivePopup>& GetPopups() const { return m_popups; }
    bool IsBusy() const { return m_busy; }
    bool IsShowing() const { return m_showing; }
    int32_t GetShownObjectiveId() const { return m_shownObjectiveId; }
    SFWidget* GetBox(int32_t box) const;
    SFWidget* GetCompletedBox() const { return m_completedBox; }

private:
    ObjectiveManager* Objectives() const;
    void StartPopup(const ObjectivePopup& popup);

    ObjectiveTableSource m_source;
    std::deque<ObjectivePopup> m_popups;
    bool m_busy = false;
    std::array<SFText*, kBoxCount> m_titleTexts{};
    std::array<SFText*, kBoxCount> m_bodyTexts{};
    std::array<SFWidget*, kBoxCount> m_boxes{};
    SFWidget* m_completedBox = nullptr;
    SFText* m_completedText = nullptr;
    bool m_showing = false;
    int32_t m_box = 0;
    bool m_outPlayed = false;
    bool m_inPlayed = false;
    Plat::Timer m_holdTimer;
    int32_t m_shownObjectiveId = 0;
};
