/*
 * Plays queued pop-ups one at a time in a movie and relies on the movie to report when each has
 * ended. The queue functions only append; Update hands the front entry to StartPopup while m_busy
 * is clear, and OnOutAnimEnd or OnCompleteAnimEnd clears m_busy so that a later Update takes the
 * next. m_busy covers both kinds of pop-up, whereas m_showing covers only the new-objective kind,
 * which Update itself steps from "in" to "out".
 */
#include "game/gamemodui/bindings/bindingobjectivesdialog.h"

#include "engine/debug/trace.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Index 0 is the primary box and 1 the secondary in all three path tables, as in
// ObjectivePopup::box, so one index picks matching widgets. The title field has the same name in
// both boxes; only its parent differs.
constexpr const char* kTitlePaths[2] = {"/primary/objectivebg/primary_obj_text",
                                        "/secondary/objectivebg/primary_obj_text"};
constexpr const char* kBodyPaths[2] = {"/primary/objectivebg/text", "/secondary/objectivebg/text"};
constexpr const char* kBoxPaths[2] = {"/primary", "/secondary"};
}  // namespace

BindingObjectivesDialog::BindingObjectivesDialog(BindingHost* host, ObjectiveTableSource source)
    : Binding(host), m_source(std::move(source))
{
    SetPanelSlot(kPanelSlot);
    m_holdTimer.Reset();
}

BindingObjectivesDialog::~BindingObjectivesDialog() = default;

ObjectiveManager* BindingObjectivesDialog::Objectives() const
{
    return GetMatchObjectives(m_source);
}

bool BindingObjectivesDialog::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsObjectivesCampaignGame();
}

bool BindingObjectivesDialog::Bind()
{
    Dictionary& dictionary = Dictionary::Instance();
    for (int32_t i = 0; i < kBoxCount; ++i)
    {
        FindText(dictionary.GetKey(kTitlePaths[i]), m_titleTexts[i]);
        FindText(dictionary.GetKey(kBodyPaths[i]), m_bodyTexts[i]);
        FindWidget(dictionary.GetKey(kBoxPaths[i]), m_boxes[i]);
    }
    for (int32_t i = 0; i < kBoxCount; ++i)
    {
        if (m_boxes[i] != nullptr)
        {
            m_boxes[i]->SetVisible(false);
        }
        if (m_bodyTexts[i] != nullptr)
        {
            m_bodyTexts[i]->SetText(u"");
        }
    }
    FindWidgetAs<SFWidget>(dictionary.GetKey("/completed"), m_completedBox);
    FindText(dictionary.GetKey("/completed/objectivebg/text"), m_completedText);
    if (m_completedBox != nullptr)
    {
        m_completedBox->SetVisible(false);
    }
    // These two commands end a pop-up. Without them m_busy would stay set after the first one and
    // the rest of the queue would wait for good.
    if (SFMovie* movie = ResolveMovie())
    {
        movie->AddCallback(dictionary.GetKey("OnOutAnimEnd"),
                           SFMovie::CommandDelegate(this, &BindingObjectivesDialog::OnOutAnimEnd));
        movie->AddCallback(
            dictionary.GetKey("OnCompleteAnimEnd"),
            SFMovie::CommandDelegate(this, &BindingObjectivesDialog::OnCompleteAnimEnd));
    }
    return true;
}

void BindingObjectivesDialog::Unbind()
{
    for (int32_t i = 0; i < kBoxCount; ++i)
    {
        ReleaseWidget(m_titleTexts[i]);
        ReleaseWidget(m_bodyTexts[i]);
        ReleaseWidget(m_boxes[i]);
    }
    ReleaseWidget(m_completedBox);
    ReleaseWidget(m_completedText);
    Binding::Unbind();
}

bool BindingObjectivesDialog::QueuePopup(const LocString& title, const LocString& text, int32_t box,
                                         int32_t objectiveId)
{
    // StartPopup and Update index the widget arrays with this value without testing it again, so
    // the range is enforced before anything is queued.
    if (box < 0 || box >= kBoxCount)
    {
        dbTracef("UI -- objective pop-up for objective %d refused: box %d is neither 0 nor 1",
                 objectiveId, box);
        return false;
    }
    ObjectivePopup popup;
    popup.kind = ObjectivePopup::kNewObjective;
    popup.objectiveId = objectiveId;
    popup.title = title;
    popup.text = text;
    popup.box = box;
    m_popups.push_back(std::move(popup));
    return true;
}

void BindingObjectivesDialog::QueueCompletedPopup(int32_t objectiveId)
{
    ObjectivePopup popup;
    popup.kind = ObjectivePopup::kCompleted;
    popup.objectiveId = objectiveId;
    popup.box = -1;
    m_popups.push_back(std::move(popup));
}

SFWidget* BindingObjectivesDialog::GetBox(int32_t box) const
{
    return box >= 0 && box < kBoxCount ? m_boxes[static_cast<size_t>(box)] : nullptr;
}

// Fills the widgets for one pop-up and marks the binding busy. A new objective gets only its texts
// and state here; since m_showing is then set, the same Update goes on to show the box and play
// "in". A completed one is shown and played at once.
void BindingObjectivesDialog::StartPopup(const ObjectivePopup& popup)
{
    if (popup.kind == ObjectivePopup::kNewObjective)
    {
        m_box = popup.box;
        m_showing = true;
        m_inPlayed = false;
        m_outPlayed = false;
        m_holdTimer.Reset();
        if (SFText* title = m_titleTexts[static_cast<size_t>(m_box)])
        {
            title->SetText(popup.title.c_str());
        }
        if (SFText* body = m_bodyTexts[static_cast<size_t>(m_box)])
        {
            body->SetText(popup.text.c_str());
        }
        m_shownObjectiveId = popup.objectiveId;
        m_busy = true;
        return;
    }
    // With no completed box there is no animation to report an end, so the entry is dropped with
    // m_busy still clear and the next Update moves on.
    if (m_completedBox == nullptr)
    {
        return;
    }
    m_completedBox->SetVisible(true);
    if (m_completedText != nullptr)
    {
        LocString completion;
        ObjectiveData data;
        // The text is looked up when the pop-up is shown, not when it is queued. An objective that
        // is not found gives an empty text, which also replaces the one left by the previous
        // pop-up.
        if (ObjectiveManager* objectives = Objectives();
            objectives != nullptr && objectives->GetData(popup.objectiveId, data))
        {
            completion = data.completionText;
        }
        m_completedText->SetText(completion.c_str());
    }
    m_completedBox->SetFrameLabel("completed", true);
    m_busy = true;
}

void BindingObjectivesDialog::Update(const BindingUpdateContext& /*context*/)
{
    if (!m_busy && !m_popups.empty())
    {
        // The entry is moved into a local because pop_front destroys the element, and StartPopup
        // takes it by reference.
        const ObjectivePopup popup = std::move(m_popups.front());
        m_popups.pop_front();
        StartPopup(popup);
    }
    if (!m_showing)
    {
        return;
    }
    SFWidget* box = m_boxes[static_cast<size_t>(m_box)];
    // "in" and "out" fall in different updates. m_outPlayed makes "out" a single shot: if the
    // timer reads 5.1 seconds the label is set, and later updates only wait for OnOutAnimEnd.
    if (!m_inPlayed)
    {
        if (box != nullptr)
        {
            box->SetVisible(true);
            box->SetFrameLabel("in", true);
        }
        m_inPlayed = true;
    }
    else if (m_holdTimer.PeekDeltaTime() >= kHoldSeconds && box != nullptr && !m_outPlayed)
    {
        m_outPlayed = true;
        box->SetFrameLabel("out", true);
    }
}

void BindingObjectivesDialog::OnOutAnimEnd(const char* /*args*/)
{
    m_showing = false;
    m_outPlayed = false;
    // The id still belongs to the pop-up that has just ended, because StartPopup cannot overwrite
    // it while m_busy is set.
    RequestObjectiveVisible(m_source, m_shownObjectiveId, true);
    m_busy = false;
}

void BindingObjectivesDialog::OnCompleteAnimEnd(const char* /*args*/)
{
    m_busy = false;
}
