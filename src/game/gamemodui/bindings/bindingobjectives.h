#pragma once

// The objective list of campaign games (ObjectivePanel): up to three rows, each showing one
// visible primary or secondary objective that is incomplete or complete, primaries first. A
// row plays "in" when an objective takes it and "obj_completed" once when its objective is
// completed (queueing the completed pop-up when the objective asks for it); the list's
// "OnCompleteAnimEnd" then hides the oldest completed objective. A row's title carries the
// objective's counter text in parentheses; that text is made by the objective table inside
// the simulation step, so the HUD never runs script code. The target buttons pick a row, and
// the objective arrow points at the first target of the picked row's objective. Main thread.
// The hiding at the end of the completion animation reaches the objective table by a player
// order (RequestObjectiveVisible).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemodui/bindings/binding.h"

class ObjectiveManager;
class SFButton;
class SFText;
class SFWidget;

// Where the objectives bindings read the match's objectives; an empty source reads the
// running world's table (null without a world).
using ObjectiveTableSource = std::function<ObjectiveManager*()>;
ObjectiveManager* GetMatchObjectives(const ObjectiveTableSource& source);

// True when the match's game type is a campaign type.
bool IsObjectivesCampaignGame();

// The objective table belongs to the simulation, which every machine runs alike: the HUD's
// end-of-animation visibility changes leave as the local player's order PCMD_ObjectiveVisible
// through the interface's command path, carried out in the step on every machine and carried
// by the replay. False (nothing sent) without an interface with a local player, or for an id
// the order cannot carry. The source is the table the bindings read; the order changes the
// match's table.
bool RequestObjectiveVisible(const ObjectiveTableSource& source, int32_t id, bool visible);
// The order's flags: the id times two, plus 1 to show the objective; false for a negative id or
// one too large.
bool MakeObjectiveVisibleFlags(int32_t id, bool visible, uint32_t& flags);
// How the changes leave instead of the order (tests); an empty function restores the order.
using ObjectiveVisibleSender = std::function<bool(int32_t id, bool visible)>;
void SetObjectiveVisibleSender(ObjectiveVisibleSender sender);

struct ObjectiveRowEntry
{
    SFWidget* container = nullptr;
    SFButton* targetButton = nullptr;
    SFText* titleText = nullptr;
};

struct ObjectiveRow
{
    static constexpr int32_t kPrimary = 0;
    static constexpr int32_t kSecondary = 1;

    int32_t objectiveId = 0;
    std::array<ObjectiveRowEntry, 2> entries{};  // primary, secondary
    bool introPlayed = false;
};

class BindingObjectives : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 21;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kRowCount = 3;
    static constexpr size_t kTitleLimit = 1023;  // characters of a row's title

    explicit BindingObjectives(BindingHost* host, ObjectiveTableSource source = {});
    ~BindingObjectives() override;

    // Binding
    // Campaign games only.
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    // UpdateRows, then UpdateArrow.
    void Update(const BindingUpdateContext& context) override;

    void UpdateRows();
    void UpdateArrow();

    // Widget and movie callbacks
    void OnTargetPressed(SFWidget* button, const char* args);
    void OnTargetRollOver(SFWidget* button);
    void OnTargetRollOut(SFWidget* button);
    void OnCompleteAnimEnd(const char* args);

    // State, for tests
    int32_t GetSelectedRow() const { return m_selectedRow; }
    const ObjectiveRow& GetRow(int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
    const std::vector<int32_t>& GetCompletedIds() const { return m_completedIds; }
    const Math::Vector3f& GetArrowTarget() const { return m_arrowTarget; }

private:
    ObjectiveManager* Objectives() const;
    void HideRow(ObjectiveRow& row);
    // The row and entry of a target button; false when it is none of them.
    bool LocateButton(const SFWidget* button, int32_t& row, int32_t& entry) const;

    ObjectiveTableSource m_source;
    int32_t m_selectedRow = -1;
    std::array<ObjectiveRow, kRowCount> m_rows{};
    std::vector<int32_t> m_completedIds;  // oldest first
    Math::Vector3f m_arrowTarget{0.0f, 0.0f, 0.0f};
};
