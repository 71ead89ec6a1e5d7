/*
 * Hosts the front end's screens as forms inside one movie and keeps the set of live forms in step
 * with the clips that movie loads and unloads. Construction creates the registry, hooks four load
 * events and registers the form factories, so that a later "OnLoadInit" can turn a clip into a
 * form. The form calls are thin wrappers that turn null strings into empty ones and hand over to
 * the registry. Updates and visibility changes run over the registry's list, and a running screen
 * transition holds updates back. Teardown raises a flag first, so that load events arriving while
 * the forms go are ignored.
 */
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"

#include "engine/debug/trace.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignsavegameselectionform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignselectionform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamehistoryform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/leaderboardform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/campaignpartypanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/cinematicspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryleaderboardpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorysavedreplaypanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/mappreferencespanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/newspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/playerlistpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/playerstatsform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/postgamestatsform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/rankmessagebox.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/optionsform.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfx.h"

namespace
{
// Filled by the first manager constructed and emptied when that one is destroyed. A second manager
// alive at that moment is not promoted; the next one constructed takes the place.
FormManager* g_frontEndInstance = nullptr;

// Sent to the movie as the reference ratio, and also the fallback when there is no view or its
// viewport has no height.
constexpr float kWideAspect = 1.7777778f;      // 16:9
// Areas narrower than this get the reduced size of FitFactor; at exactly this ratio the factor is
// already 1.
constexpr float kStandardAspect = 1.3333334f;  // the float nearest 4:3
}  // namespace

FormManager::FormManager() : BaseSFEManager(kMovieName, PanelMovieIDs::kFormManager)
{
    Construct();
}

FormManager::FormManager(GFxMovieView* view)
    : BaseSFEManager(view, kMovieName, PanelMovieIDs::kFormManager)
{
    Construct();
}

// Shared by both constructors. The registry has to exist before the callbacks and factories are
// set up, since the event handlers and RegisterFactories go through m_registry without a null
// check.
void FormManager::Construct()
{
    m_registry = std::make_unique<FormRegistry>(this);
    RegisterCallback("OnUnload", fastdelegate::MakeDelegate(this, &FormManager::OnUnload));
    RegisterCallback("OnLoadComplete",
                     fastdelegate::MakeDelegate(this, &FormManager::OnLoadComplete));
    RegisterCallback("OnLoadInit", fastdelegate::MakeDelegate(this, &FormManager::OnLoadInit));
    RegisterCallback("OnLoadError", fastdelegate::MakeDelegate(this, &FormManager::OnLoadError));

    RegisterFactories();

    // Published last, so that the instance others find already has its callbacks and factories.
    if (g_frontEndInstance == nullptr)
    {
        g_frontEndInstance = this;
    }
}

// Each class is registered under the key hashed from its kFormId, so the order of the calls
// matters only if two ids share a key, when the earlier one stays.
void FormManager::RegisterFactories()
{
    // The forms of this program; every other form id loads nothing.
    m_registry->Register<MainMenuForm>();
    m_registry->Register<OptionsForm>();
    m_registry->Register<TransitionControlForm>();
    m_registry->Register<ChatPanel>();
    m_registry->Register<CinematicsPanel>();
    m_registry->Register<NewsPanel>();
    m_registry->Register<RankMessageBox>();
    // The game options and map preferences panels of the lobby screens.
    m_registry->Register<GameOptionsPanel>();
    m_registry->Register<MapPreferencesPanel>();
    // The lobby's player list and hero selection panels.
    m_registry->Register<PlayerListPanel>();
    m_registry->Register<HeroSelectPanel>();
    // The lobby of a hosted or joined match.
    m_registry->Register<GameSetupForm>();
    // The game list and the campaign entry screens.
    m_registry->Register<GameListForm>();
    m_registry->Register<CampaignSelectionForm>();
    m_registry->Register<CampaignSaveGameSelectionForm>();
    m_registry->Register<CampaignPartyPanel>();
    // The matchmaking screen and its party panel.
    m_registry->Register<MatchMakingForm>();
    m_registry->Register<PartyPanel>();
    // The game history screen, its tabs and the leaderboard frame.
    m_registry->Register<GameHistoryForm>();
    m_registry->Register<GameHistoryStatsPanel>();
    m_registry->Register<GameHistoryLeaderboardPanel>();
    m_registry->Register<GameHistorySavedReplayPanel>();
    m_registry->Register<LeaderboardForm>();
    // The statistics screen after a multiplayer match.
    m_registry->Register<PostGameStatsForm>();
    // The frame of another player's statistics, opened from a lobby list.
    m_registry->Register<PlayerStatsForm>();
}

FormManager::~FormManager()
{
    // Raised before anything is torn down: should the movie report loads or unloads while the
    // forms go, OnLoadInit and OnUnload return at once instead of changing the list being emptied.
    m_destroying = true;
    // A slot that names another movie by now is left alone, so that movie keeps its entry.
    if (GetPanelMovieID(GetPanelSlot()) == GetMovieId())
    {
        ClearPanelMovieID(GetPanelSlot());
    }
    if (g_frontEndInstance == this)
    {
        g_frontEndInstance = nullptr;
    }
    // The forms were created with this movie as their host, so they go while it is still a
    // complete FormManager and m_registry is still set; a form that calls FindForm or GetForms on
    // its way out then still reaches a registry.
    m_registry->RemoveAll();
    m_registry.reset();
}

FormManager* FormManager::GetFrontEndInstance()
{
    return g_frontEndInstance;
}

bool FormManager::RegisterFactory(std::unique_ptr<FormFactory> factory)
{
    return m_registry->RegisterFactory(std::move(factory));
}

void FormManager::ReplaceFactory(std::unique_ptr<FormFactory> factory)
{
    m_registry->ReplaceFactory(std::move(factory));
}

std::vector<std::string> FormManager::GetFormIds() const
{
    return m_registry->GetFormIds();
}

BaseForm* FormManager::CreateFormByType(const char* type)
{
    // Building a std::string from a null pointer is undefined, hence the empty string, which this
    // wrapper and the ones below pass on instead.
    return m_registry->CreateFormByType(type != nullptr ? type : "");
}

BaseForm* FormManager::CreateClipForm(const char* clipPath, const char* url)
{
    return m_registry->CreateClipForm(clipPath != nullptr ? clipPath : "",
                                      url != nullptr ? url : "");
}

void FormManager::RemoveForm(const char* clipPath, const char* url)
{
    m_registry->RemoveForm(clipPath != nullptr ? clipPath : "", url != nullptr ? url : "");
}

BaseForm* FormManager::FindParentForm(const BaseForm* form) const
{
    return m_registry->FindParentForm(form);
}

BaseForm* FormManager::FindForm(const char* formId) const
{
    return m_registry->FindForm(formId != nullptr ? formId : "");
}

const std::vector<std::unique_ptr<BaseForm>>& FormManager::GetForms() const
{
    return m_registry->GetForms();
}

// The screen's name is only kept for GetStartScreen; the movie gets just the two ratios. A
// viewport of 1920 x 1200, for example, sends about 1.778 and 1.6.
void FormManager::SetStartScreen(const char* screen)
{
    m_startScreen = screen != nullptr ? screen : "";
    float aspect = kWideAspect;
    const GFxPtr<GFxMovieView> view(GetMovieView());
    if (view.Get() != nullptr)
    {
        GFxViewport viewport;
        view->GetViewport(&viewport);
        // A viewport without height has no aspect ratio; the wide one stands in.
        if (viewport.bufferHeight > 0)
        {
            // Both sides are cast before dividing, since an integer division would turn 1920 /
            // 1200 into 1.
            aspect = static_cast<float>(viewport.bufferWidth) /
                     static_cast<float>(viewport.bufferHeight);
        }
    }
    SFCallInvoke(this, "Initialize",
                 {GFxValue::MakeNumber(kWideAspect), GFxValue::MakeNumber(aspect)});
}

// An area of 1280 x 1024 has the ratio 1.25, below 4:3, and gets 1.25 x 0.75 = 0.9375. Multiplying
// by 0.75 divides by 4:3, so the factor reaches 1 just at the threshold and the size doesn't jump
// there.
float FormManager::FitFactor(int32_t width, int32_t height)
{
    if (height <= 0)
    {
        return 1.0f;
    }
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    return ratio < kStandardAspect ? ratio * 0.75f : 1.0f;
}

void FormManager::OnUpdate(float dt)
{
    // The cast gives null when no such form is loaded, and also when a replaced factory made
    // another class under that id; the forms are then updated as usual.
    const auto* transition = dynamic_cast<const TransitionControlForm*>(
        m_registry->FindForm(TransitionControlForm::kFormId));
    // The skipped time is dropped, not saved up: after a transition the forms get only the dt of
    // the current frame.
    if (transition != nullptr && transition->IsInTransition())
    {
        dbTracef("OnUpdate not called on forms because we are in a screen transition");
        return;
    }
    // By index: a form's update may load or unload others.
    const auto& forms = m_registry->GetForms();
    // The size is read again on each pass, so a form appended by another's update gets its own
    // first update in the same frame. Iterators would be invalidated by such an append.
    for (size_t i = 0; i < forms.size(); ++i)
    {
        forms[i]->OnUpdate(dt);
    }
}

void FormManager::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                 int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitViewport(width, height, scale, left, top, movieWidth, movieHeight);
}

// The movie's own size comes in through movieWidth and movieHeight and the fitted size goes out,
// one factor keeping the proportions. A 1280 x 720 movie in a 1280 x 1024 area at scale 1 gets k =
// 1024 x 0.9375 / 720 = 1.333, so 1706 x 960 at left -213 and top 32. A negative left means that
// the sides are cut off evenly.
void FormManager::FitViewport(int32_t width, int32_t height, float scale, int32_t& left,
                              int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // All four in-out values stay as passed in here, so a caller has to give left and top a value
    // beforehand.
    if (movieHeight <= 0 || height <= 0)
    {
        return;  // nothing to fit
    }
    const float k = static_cast<float>(height) * FitFactor(width, height) * scale /
                    static_cast<float>(movieHeight);
    // The factor is worked out before this point because movieHeight, its divisor, is overwritten
    // next. The casts cut fractions off, so a side may come out up to a pixel short.
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * k);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * k);
    left = (width - movieWidth) / 2;
    top = (height - movieHeight) / 2;
}

// Unlike updates, visibility is passed on during a screen transition too, so no form misses a
// change.
void FormManager::OnVisibilityChanged()
{
    const bool visible = IsVisible();
    const auto& forms = m_registry->GetForms();
    for (size_t i = 0; i < forms.size(); ++i)
    {
        forms[i]->OnVisibilityChanged(visible);
    }
}

// Reports every event as not handled, whatever it is.
bool FormManager::OnInputEvent(const Plat::InputEvent& /*event*/, bool /*hitThisMovie*/,
                               bool /*flag*/)
{
    return false;
}

void FormManager::OnLoadInit(const char* args)
{
    if (m_destroying)
    {
        return;
    }
    // A clip loaded into a place replaces the clip there: the form of the old one goes first.
    const FormArgs parsed = ParseFormArgs(args != nullptr ? args : "");
    if (const std::string* name = FindFormArg(parsed, "name"); name != nullptr && !name->empty())
    {
        const auto& forms = m_registry->GetForms();
        for (size_t i = 0; i < forms.size(); ++i)
        {
            // Compared exactly, case included, unlike the search for a parent form.
            if (forms[i]->GetClipPath() == *name)
            {
                // RemoveForm needs both names to match, and the event carries the url of the new
                // clip, so the old form's own url is used. It is copied first because the form
                // holding it is destroyed by the call.
                const std::string url = forms[i]->GetUrl();
                m_registry->RemoveForm(*name, url);
                // The list has just lost this form and its children, so the index is no longer
                // good for going on.
                break;
            }
        }
    }
    // Passed on even when no name was found, since the registry is the one that traces a missing
    // name or url.
    m_registry->OnLoadInit(args);
}

void FormManager::OnUnload(const char* args)
{
    if (!m_destroying)
    {
        m_registry->OnUnload(args);
    }
}

// Nothing to do at this point: forms are made on "OnLoadInit".
void FormManager::OnLoadComplete(const char* /*args*/) {}

// Only traces; the list of forms stays as it is.
void FormManager::OnLoadError(const char* args)
{
    dbTracef("%s : %s", "FormManager::OnLoadError", args != nullptr ? args : "");
}
