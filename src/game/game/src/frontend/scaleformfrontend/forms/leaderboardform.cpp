/*
 * Puts a back button screen up and hangs one board panel beneath it. Showing the form only binds
 * the button; the first update then calls LoadChildForm, which clears the target clip, queues the
 * panel's data and has the form manager create the panel. The data is queued before the creation
 * call, which itself receives only clip and url.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/leaderboardform.h"

#include <memory>
#include <string>

#include "engine/debug/trace.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryleaderboardpanel.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"

namespace
{
constexpr int32_t kCancelSound = 1;
}  // namespace

BaseForm* LoadChildForm(BaseForm& parent, const char* formId, const char* clipSuffix,
                        BaseForm::InitInfoData* data)
{
    // Takes ownership first, so the early null return below also deletes the data.
    std::unique_ptr<BaseForm::InitInfoData> owned(data);
    auto* forms = dynamic_cast<FormManager*>(parent.GetMovie());
    if (forms == nullptr || formId == nullptr)
    {
        return nullptr;
    }
    const std::string clip = parent.GetClipPath() + (clipSuffix != nullptr ? clipSuffix : "");
    // The form of the clip's old content goes first, as when the movie loads over a clip.
    for (BaseForm* child : parent.GetChildren())
    {
        if (child->GetClipPath() == clip)
        {
            // The url is copied before the removal, and the break stops the walk over the children
            // right after it.
            const std::string url = child->GetUrl();
            forms->RemoveForm(clip.c_str(), url.c_str());
            break;
        }
    }
    // Runs before the queuing, since both use the same form id and clip.
    parent.CancelChildRequests(formId, clip);
    if (owned != nullptr && parent.QueueChildRequestAt(formId, clip, owned.get()))
    {
        static_cast<void>(owned.release());  // the request owns it now
    }
    const std::string url = std::string(formId) + ".swf";
    return forms->CreateClipForm(clip.c_str(), url.c_str());
}

LeaderboardForm::LeaderboardForm(SFMovie* movie) : BaseForm(movie) {}

LeaderboardForm::~LeaderboardForm() = default;

void LeaderboardForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Show();
    m_screen.Bind("OnClickLeaderboardBack",
                  fastdelegate::MakeDelegate(this, &LeaderboardForm::OnClickLeaderboardBack));
}

void LeaderboardForm::OnUpdate(float /*seconds*/)
{
    if (m_boardLoaded)
    {
        return;
    }
    // Set before the load, so a load that returns null is not tried again on later frames.
    m_boardLoaded = true;
    LoadChildForm(*this, GameHistoryLeaderboardPanel::kFormId, kBoardClip,
                  new GameHistoryLeaderboardPanel::InitData(kOpeningMatchType));
}

void LeaderboardForm::OnClickLeaderboardBack(const char* /*text*/)
{
    if (FEHelper::IgnoredForMessageBox("LeaderboardForm", "OnClickLeaderboardBack"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kCancelSound);
    TransitionToScreen(kBackScreen);
}
