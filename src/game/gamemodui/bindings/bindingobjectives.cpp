/*
 * Lists the match's visible objectives in a fixed number of rows, points the arrow at the selected
 * row's objective and asks the simulation to show or hide objectives. Each Update fills the rows
 * first and then aims the arrow from the ids they hold. A newly completed objective plays its
 * animation and joins m_completedIds; when the movie reports an animation's end, the oldest id is
 * taken out and a hide request is sent. The table and the sender can both be replaced, which
 * bypasses the running match.
 */
#include "game/gamemodui/bindings/bindingobjectives.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingobjectivesdialog.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/objectivearrowpanel.h"
#include "game/gamemodui/panels/objectivepanel.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "shared/assist/taskinterface.h"

ObjectiveManager* GetMatchObjectives(const ObjectiveTableSource& source)
{
    // A given source has the last word: if it returns null, the running match is not asked
    // instead.
    if (source)
    {
        return source();
    }
    ModWorld* world = ModWorld::Instance();
    return world != nullptr ? &world->GetObjectives() : nullptr;
}

bool IsObjectivesCampaignGame()
{
    const ModSetup* setup = ModSetup::Instance();
    const uint32_t gameType =
        setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
    // The campaign types form a bit mask, so sharing one bit is enough. Without a setup the type
    // is 0, which matches nothing.
    return (gameType & ModSetup::kCampaignTypes) != 0;
}

namespace
{
ObjectiveVisibleSender& VisibleSender()
{
    // The static is created on first use, so the sender can be installed or read at any time
    // without depending on start-up order.
    static ObjectiveVisibleSender sender;
    return sender;
}
}  // namespace

// Packs the id and the visibility into one number, with the visibility in the lowest bit: id 5
// becomes 11 when shown and 10 when hidden. Negative ids are refused, since shifting one would
// lose its top bit. On failure flags is left untouched.
bool MakeObjectiveVisibleFlags(int32_t id, bool visible, uint32_t& flags)
{
    if (id < 0 || static_cast<uint32_t>(id) > (UINT32_MAX >> 1))
    {
        return false;
    }
    flags = (static_cast<uint32_t>(id) << 1) | (visible ? 1u : 0u);
    return true;
}

void SetObjectiveVisibleSender(ObjectiveVisibleSender sender)
{
    // Passing an empty sender brings back the command route in RequestObjectiveVisible.
    VisibleSender() = std::move(sender);
}

bool RequestObjectiveVisible(const ObjectiveTableSource& /*source*/, int32_t id, bool visible)
{
    // An installed sender replaces the command completely, and its answer is returned as it is.
    if (const ObjectiveVisibleSender& sender = VisibleSender())
    {
        return sender(id, visible);
    }
    uint32_t flags = 0;
    ModUI* ui = ModUI::Instance();
    const Player* local = ui != nullptr ? ui->GetLocalPlayer() : nullptr;
    EventGeneratorCommandProxy* proxy = ui != nullptr ? ui->GetCommandProxy() : nullptr;
    // The id is packed before a command is created, so one that does not fit builds nothing.
    if (local == nullptr || proxy == nullptr || !MakeObjectiveVisibleFlags(id, visible, flags))
    {
        return false;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_ObjectiveVisible, false, local, *local);
    // The flags must be in place before the command is moved to the proxy, which owns it from then
    // on. If they cannot be set, the command is destroyed here.
    if (command == nullptr || !SetCommandFlagData(*command, flags))
    {
        return false;
    }
    proxy->SendPrepared(std::move(command));
    // True means the command was handed over, not that the objective has already changed.
    return true;
}

namespace
{
// Appends as much of `text` as the title's limit leaves room for.
void AppendLimited(std::u16string& title, std::u16string_view text)
{
    // Testing the size first keeps the unsigned subtraction from wrapping to a huge number. With
    // two characters left, " (" still fits and whatever follows adds nothing.
    const size_t room = title.size() < BindingObjectives::kTitleLimit
                            ? BindingObjectives::kTitleLimit - title.size()
                            : 0;
    title.append(text.substr(0, room));
}
}  // namespace

BindingObjectives::BindingObjectives(BindingHost* host, ObjectiveTableSource source)
    : Binding(host), m_source(std::move(source))
{
    SetPanelSlot(kPanelSlot);
}

BindingObjectives::~BindingObjectives() = default;

ObjectiveManager* BindingObjectives::Objectives() const
{
    return GetMatchObjectives(m_source);
}

bool BindingObjectives::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsObjectivesCampaignGame();
}

bool BindingObjectives::Bind()
{
    Dictionary& dictionary = Dictionary::Instance();
    char path[256];
    for (int32_t r = 0; r < kRowCount; ++r)
    {
        // Each row has two clips in the same place, one per kind. Index 0 has to be the primary
        // one, because UpdateRows picks the entry by that number.
        for (int32_t kind = 0; kind < 2; ++kind)
        {
            ObjectiveRowEntry& entry = m_rows[static_cast<size_t>(r)].entries[kind];
            const char* name = ObjectivePanel::GetKindName(kind);
            std::snprintf(path, sizeof(path), "/objective%02i/%s", r, name);
            FindWidgetAs<SFWidget>(dictionary.GetKey(path), entry.container);
            std::snprintf(path, sizeof(path), "/objective%02i/%s/text/objective_txt", r, name);
            FindText(dictionary.GetKey(path), entry.titleText);
            std::snprintf(path, sizeof(path), "/objective%02i/%s/target_btn", r, name);
            FindButton(dictionary.GetKey(path), entry.targetButton);
            // Both clips start hidden; UpdateRows shows the one that is needed.
            if (entry.container != nullptr)
            {
                entry.container->SetVisible(false);
            }
            if (entry.targetButton != nullptr)
            {
                entry.targetButton->SetPressDelegate(
                    SFWidget::Press_Press,
                    SFWidget::PressDelegate(this, &BindingObjectives::OnTargetPressed));
                entry.targetButton->SetHoverDelegate(
                    SFWidget::Hover_RollOver,
                    SFWidget::HoverDelegate(this, &BindingObjectives::OnTargetRollOver));
                entry.targetButton->SetHoverDelegate(
                    SFWidget::Hover_RollOut,
                    SFWidget::HoverDelegate(this, &BindingObjectives::OnTargetRollOut));
            }
        }
    }
    if (SFMovie* movie = ResolveMovie())
    {
        movie->AddCallback(dictionary.GetKey("OnCompleteAnimEnd"),
                           SFMovie::CommandDelegate(this, &BindingObjectives::OnCompleteAnimEnd));
    }
    // Missing widgets do not fail the binding; the code that uses them tests for null instead.
    return true;
}

void BindingObjectives::Unbind()
{
    for (ObjectiveRow& row : m_rows)
    {
        for (ObjectiveRowEntry& entry : row.entries)
        {
            ReleaseWidget(entry.container);
            ReleaseWidget(entry.targetButton);
            ReleaseWidget(entry.titleText);
        }
    }
    Binding::Unbind();
}

void BindingObjectives::Update(const BindingUpdateContext& /*context*/)
{
    // The rows come first because UpdateArrow reads the objective ids they store.
    UpdateRows();
    UpdateArrow();
}

void BindingObjectives::HideRow(ObjectiveRow& row)
{
    for (ObjectiveRowEntry& entry : row.entries)
    {
        if (entry.container != nullptr)
        {
            entry.container->SetVisible(false);
        }
    }
}

void BindingObjectives::UpdateRows()
{
    std::vector<ObjectiveData> list;
    ObjectiveManager* objectives = Objectives();
    if (objectives != nullptr)
    {
        objectives->CollectVisible(list);
    }
    // A stable sort moves the primary objectives to the front and keeps the collected order within
    // each kind: S1 P1 S2 P2 becomes P1 P2 S1 S2.
    std::stable_sort(
        list.begin(), list.end(),
        [](const ObjectiveData& a, const ObjectiveData& b)
        { return a.type == ObjectiveData::OT_Primary && b.type != ObjectiveData::OT_Primary; });
    int32_t n = 0;
    for (const ObjectiveData& objective : list)
    {
        if (n >= kRowCount)
        {
            break;
        }
        // A hidden objective is skipped before n is raised, so it leaves no gap between the rows.
        if (!objective.visible)
        {
            continue;
        }
        ObjectiveRow& row = m_rows[static_cast<size_t>(n)];
        const size_t kind = objective.type == ObjectiveData::OT_Primary ? 0 : 1;
        ObjectiveRowEntry& entry = row.entries[kind];
        // Both clips are hidden before one is shown, because the row may have held an objective of
        // the other kind at the last update.
        HideRow(row);
        if (entry.container != nullptr)
        {
            entry.container->SetVisible(true);
        }
        // Rows are filled by position, so an objective can move to another row. A changed id makes
        // the row play its intro again.
        if (row.objectiveId != objective.id)
        {
            row.objectiveId = objective.id;
            row.introPlayed = false;
        }
        if (entry.titleText != nullptr)
        {
            entry.titleText->SetVisible(true);
            std::u16string title;
            // A counter text of "2/5" behind the title "Hold" gives "Hold (2/5)". Each piece goes
            // through the limit, so a long title loses its counter first.
            AppendLimited(title, objective.title.GetText());
            if (!objective.counterText.IsEmpty())
            {
                AppendLimited(title, u" (");
                AppendLimited(title, objective.counterText.GetText());
                AppendLimited(title, u")");
            }
            entry.titleText->SetText(title.c_str());
        }
        if (objective.state == ObjectiveData::OS_Incomplete)
        {
            // The intro label is set once per objective; setting it on each update would keep
            // restarting the clip. The flag also tells the button handlers that the row accepts
            // hovering and pressing.
            if (!row.introPlayed)
            {
                if (entry.container != nullptr)
                {
                    entry.container->SetFrameLabel("in", true);
                }
                row.introPlayed = true;
            }
        }
        else if (objective.state == ObjectiveData::OS_Complete &&
                 std::find(m_completedIds.begin(), m_completedIds.end(), objective.id) ==
                     m_completedIds.end())
        {
            if (objective.showCompletedAnim)
            {
                if (auto* dialog = dynamic_cast<BindingObjectivesDialog*>(
                        GetHost() != nullptr
                            ? GetHost()->GetFieldBinding(BindingHostField::ObjectivesDialog)
                            : nullptr))
                {
                    dialog->QueueCompletedPopup(objective.id);
                }
            }
            if (entry.container != nullptr)
            {
                entry.container->SetFrameLabel("obj_completed", true);
            }
            // A completed row stops reacting to the pointer, so that a hover or press label cannot
            // break off the completion animation. An objective that becomes incomplete again plays
            // its intro anew.
            row.introPlayed = false;
            m_completedIds.push_back(objective.id);
        }
        ++n;
    }
    // Rows without an objective are hidden and lose their intro flag, so the intro plays when one
    // returns, even with the same id.
    for (int32_t r = n; r < kRowCount; ++r)
    {
        ObjectiveRow& row = m_rows[static_cast<size_t>(r)];
        HideRow(row);
        row.introPlayed = false;
    }
}

void BindingObjectives::UpdateArrow()
{
    ObjectiveArrowPanel* arrow = ObjectiveArrowPanel::Find();
    if (arrow == nullptr)
    {
        return;
    }
    // A selected row outside the valid range falls back to the first row.
    const int32_t r = m_selectedRow >= 0 && m_selectedRow < kRowCount ? m_selectedRow : 0;
    const int32_t id = m_rows[static_cast<size_t>(r)].objectiveId;
    ObjectiveManager* objectives = Objectives();
    std::vector<Math::Vector3f> positions;
    // The arrow is withdrawn when the table, the objective or its target positions are missing. Of
    // several positions only the first is used.
    if (objectives == nullptr || !objectives->Exists(id) ||
        !objectives->GetTargetPositions(id, positions) || positions.empty())
    {
        arrow->SetObjectiveWanted(false);
        return;
    }
    const Math::Vector3f& first = positions.front();
    if (first.x == m_arrowTarget.x && first.y == m_arrowTarget.y && first.z == m_arrowTarget.z)
    {
        return;
    }
    m_arrowTarget = first;
    arrow->SetObjectiveWanted(true);
    if (!arrow->IsVisible())
    {
        arrow->SetVisible(true);
    }
    arrow->SetTarget(first);
}

bool BindingObjectives::LocateButton(const SFWidget* button, int32_t& row, int32_t& entry) const
{
    // Entries that are not bound hold a null button, so a null argument would match the first of
    // them. On false, row and entry keep the caller's values.
    if (button == nullptr)
    {
        return false;
    }
    for (int32_t r = 0; r < kRowCount; ++r)
    {
        for (int32_t e = 0; e < 2; ++e)
        {
            if (m_rows[static_cast<size_t>(r)].entries[static_cast<size_t>(e)].targetButton ==
                button)
            {
                row = r;
                entry = e;
                return true;
            }
        }
    }
    return false;
}

void BindingObjectives::OnTargetPressed(SFWidget* button, const char* args)
{
    if (!IsMovieEvent(button, args))
    {
        return;
    }
    for (int32_t r = 0; r < kRowCount; ++r)
    {
        ObjectiveRow& row = m_rows[static_cast<size_t>(r)];
        // Rows whose intro has not played, or whose objective is complete, cannot become the
        // selected row.
        if (!row.introPlayed)
        {
            continue;
        }
        for (ObjectiveRowEntry& entry : row.entries)
        {
            if (entry.targetButton != nullptr && entry.targetButton == button)
            {
                if (entry.container != nullptr)
                {
                    entry.container->SetFrameLabel("press", true);
                }
                // The next UpdateArrow takes its objective from this row.
                m_selectedRow = r;
            }
        }
    }
    // This part runs for any accepted press, even if no row was selected above. Targeting is
    // cancelled before the press is queued.
    if (BindingHost* host = GetHost())
    {
        host->CancelTargeting();
        host->QueueWidgetPress(this, 0);
    }
}

void BindingObjectives::OnTargetRollOver(SFWidget* button)
{
    int32_t r = 0;
    int32_t e = 0;
    if (!LocateButton(button, r, e))
    {
        return;
    }
    ObjectiveRow& row = m_rows[static_cast<size_t>(r)];
    SFWidget* container = row.entries[static_cast<size_t>(e)].container;
    // The intro flag is false on completed rows, which keeps the "over" label from replacing the
    // completion animation.
    if (row.introPlayed && container != nullptr)
    {
        container->SetFrameLabel("over", true);
    }
}

void BindingObjectives::OnTargetRollOut(SFWidget* button)
{
    int32_t r = 0;
    int32_t e = 0;
    if (!LocateButton(button, r, e))
    {
        return;
    }
    ObjectiveRow& row = m_rows[static_cast<size_t>(r)];
    SFWidget* container = row.entries[static_cast<size_t>(e)].container;
    // The same condition as in OnTargetRollOver applies, so a row completed while hovered is not
    // sent to "out".
    if (row.introPlayed && container != nullptr)
    {
        container->SetFrameLabel("out", true);
    }
}

// The event does not say which objective it belongs to, so the end is credited to the id that has
// waited longest. If 4 and then 7 were completed, the first call hides 4 and the second hides 7.
// An event with no id waiting is ignored.
void BindingObjectives::OnCompleteAnimEnd(const char* /*args*/)
{
    if (m_completedIds.empty())
    {
        return;
    }
    // The id is copied out first, because the erase removes the element it is read from.
    const int32_t id = m_completedIds.front();
    m_completedIds.erase(m_completedIds.begin());
    RequestObjectiveVisible(m_source, id, false);
}
