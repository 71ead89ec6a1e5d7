/*
 * Runs the choice of race, hero and army for one match slot, with a model of the chosen hero that
 * can be turned. Opening a slot passes through ApplyRace, which settles the race, to ShowRace,
 * which fills the hero list, the preview and the army drop-down. Clip events then change the same
 * state, and the outcome leaves through m_result or, on a cancel, m_onClose. m_race is the choice
 * and may be kRandom, while m_shownRace is the race whose heroes are on display. Initialize has to
 * run before a slot is opened, and OnUnload while the movies still live, because the picture and
 * the drop-down lie on them.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/util/dictionary.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/profile/loadingtips.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formarguments.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr uint32_t kRankText = 9109788;  // "Rank %1%"
constexpr size_t kShownHeroNames = 4;    // the hero buttons of the panel's screen
constexpr int32_t kShownRaceNames = 6;   // its race buttons, the race drop-down's first places

// Null without an app or when its front end is of another type, so callers test the result before
// use.
ScaleformFrontEnd* TheFrontEnd()
{
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

bool ParseInteger(const char* text, int32_t& out)
{
    return FEOverlayLayout::ReadInteger(text, out);
}

// The race of a place in the race drop-down: the mod set-up's races but the one never
// offered, in order. 255 without the set-up or outside the list.
uint8_t RaceAtDropDownPosition(int32_t position)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || position < 0)
    {
        return HeroSelectPanel::kNone;
    }
    int32_t listed = 0;
    for (size_t i = 0; i < setup->GetRaceCount(); ++i)
    {
        const uint8_t race = setup->GetRaceIDAt(i);
        if (race == FEHelper::kUnofferedRaceId)
        {
            continue;
        }
        // The counter moves only for races that are offered. With set-up races 3, the unoffered
        // one and 5, position 1 passes race 3 at count 0, skips the second entry without counting
        // it and returns 5 at count 1.
        if (listed++ == position)
        {
            return race;
        }
    }
    return HeroSelectPanel::kNone;
}

// The place of the race in the race drop-down; -1 when it is not listed.
int32_t DropDownPositionOfRace(uint8_t race)
{
    for (int32_t position = 0; position < HeroSelectPanel::kNone; ++position)
    {
        const uint8_t listed = RaceAtDropDownPosition(position);
        // The end of the list is tested before the match, so asking for kNone gives -1 and not the
        // position just past the last race.
        if (listed == HeroSelectPanel::kNone)
        {
            break;
        }
        if (listed == race)
        {
            return position;
        }
    }
    return -1;
}

// Whether the mod set-up has a race of that id.
bool IsKnownRace(uint8_t race)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return false;
    }
    for (size_t i = 0; i < setup->GetRaceCount(); ++i)
    {
        if (setup->GetRaceIDAt(i) == race)
        {
            return true;
        }
    }
    return false;
}

// The race shown for a slot that has none yet: the profile's last used race when the mod
// knows it, else the race drop-down's first race; 255 without either.
uint8_t PreselectedRace()
{
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    int32_t last = HeroSelectPanel::kNone;
    // The range test stands before the narrowing cast: a stored 259 would otherwise wrap to race
    // 3. The upper bound also keeps the special value kRandom from being taken for a real race.
    if (profile != nullptr && profile->ReadSettingInt("live", "LastUsedRaceID", last) &&
        last >= 0 && last < HeroSelectPanel::kRandom && IsKnownRace(static_cast<uint8_t>(last)))
    {
        return static_cast<uint8_t>(last);
    }
    return RaceAtDropDownPosition(0);
}

// A number of the profile as a hero index: a whole number 0 ... 255, else 0 (the profile is a
// user file).
uint8_t StoredHeroIndex(double value)
{
    // The tests come before the cast because converting a double outside the range of uint8_t is
    // undefined. 3.0 gives 3, while 3.5, -1.0, 256.0 and NaN give 0.
    return std::isfinite(value) && value >= 0.0 && value <= 255.0 && value == std::floor(value)
               ? static_cast<uint8_t>(value)
               : 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Race heroes and the preview unit

bool GetRaceHeroes(uint8_t race, std::vector<HeroInfo>& out)
{
    // Cleared first, so a race without a bag leaves an empty list and not the caller's old one. A
    // true result can still come with no heroes, which is why callers compare their index with the
    // size as well.
    out.clear();
    const RaceBag* bag = FEHelpers::FindRaceBag(race);
    if (bag == nullptr)
    {
        return false;
    }
    out = bag->heroes;
    return true;
}

// Replaces the models of the scene by those of one squad. Level -1 takes the campaign's main menu
// unit and ignores race and hero; any other level takes the hero at that index of the race. False
// means that no unit was found and the scene is as it was. True means that the old models are
// gone, though there may be no new ones.
bool SetPreviewUnit(FrontEndModelScene& preview, uint8_t race, uint8_t hero, int32_t level,
                    std::u16string_view chapterName)
{
    const PropertyBagGroup* group = nullptr;
    if (level == -1)
    {
        const ModTuning::CampaignData* tuning = GetCampaignTuningBag();
        group = tuning != nullptr ? tuning->paperdolls.mainMenuSbp : nullptr;
    }
    else
    {
        std::vector<HeroInfo> heroes;
        if (GetRaceHeroes(race, heroes) && hero < heroes.size())
        {
            group = heroes[hero].unitSbp;
        }
    }
    // Tested before ClearModels, so that a failed lookup does not empty the scene.
    if (group == nullptr)
    {
        return false;
    }
    preview.ClearModels();
    preview.SetSquadKey(SquadKeyOf(*group));
    const SquadLoadoutExtInfo* loadout = Query<SquadLoadoutExtInfo>(*group);
    if (loadout == nullptr)
    {
        return true;
    }
    const std::u16string chapter(chapterName);
    for (size_t i = 0; i < loadout->GetUnitCount(); ++i)
    {
        const EntityExtInfo* info = GetShownLoadoutUnit(*loadout, i);
        // Loadout units that are not to be shown are passed over. The first one that is shown ends
        // the loop below, so a squad of several unit types appears as one type.
        if (info == nullptr)
        {
            continue;
        }
        // That unit alone is shown, once per member.
        std::vector<dca::Key> attachments;
        GetUnitAttachments(*info, chapter, level, attachments);
        const WargearExtInfo* wargear = Query<WargearExtInfo>(*loadout->GetUnitEBP(i));
        const int32_t members = loadout->GetUnitNum(i);
        for (int32_t member = 0; member < members; ++member)
        {
            const int32_t index = preview.AddModel(group, info->artName, attachments, true);
            // A member whose model cannot be added is left out and the remaining members are still
            // tried. The cast below relies on the index not being negative.
            if (index < 0)
            {
                continue;
            }
            const auto model = static_cast<uint32_t>(index);
            preview.PlaceModel(model);
            if (wargear != nullptr)
            {
                for (const PropertyBagGroup* piece : wargear->defaultWargear)
                {
                    // Default wargear entries may be null or carry no Wargear data; those are
                    // skipped and the other pieces still go on the model.
                    if (const Wargear* item = piece != nullptr ? Query<Wargear>(*piece) : nullptr)
                    {
                        preview.AttachWargear(model, item, level, chapter.c_str());
                    }
                }
            }
            preview.RandomiseVariations(model);
        }
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ModelViewHolder

ModelViewHolder::View::View() : scene(nullptr) {}

ModelViewHolder::ModelViewHolder() : m_modelCount(0), m_left(0), m_top(0), m_width(0), m_height(0)
{
}

ModelViewHolder::~ModelViewHolder()
{
    Release();
}

// Notes a scene without owning it. Whatever was held before is only overwritten, not cleared, so a
// caller that changes scenes calls Release first.
void ModelViewHolder::Hold(FrontEndModelScene* scene, int32_t modelCount)
{
    m_view.scene = scene;
    m_modelCount = std::max(modelCount, 0);
}

// Empties the held scene and forgets it. A repeated call finds no scene and changes nothing.
// Because the holder keeps a bare pointer, this has to run before the scene is destroyed.
void ModelViewHolder::Release()
{
    if (m_view.scene != nullptr)
    {
        m_view.scene->ClearModels();
    }
    m_view.scene = nullptr;
    m_modelCount = 0;
}

void ModelViewHolder::SetViewRect(int32_t left, int32_t top, int32_t width, int32_t height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

// ---------------------------------------------------------------------------------------------
// Life

HeroSelectPanel::HeroSelectPanel(SFMovie* movie)
    : BaseForm(movie),
      m_selection(*this),
      m_picker(std::make_unique<ArmyChapterPicker>(nullptr, kChapterDropDown)),
      m_modelView()
{
    // The picker starts without a movie, so m_picker can be called before Initialize puts it on
    // one.
    m_selection.SetAllRacesAccessible(true);
    m_picker->SetResultDelegate(fastdelegate::MakeDelegate(this, &HeroSelectPanel::OnArmyChosen));
}

HeroSelectPanel::~HeroSelectPanel()
{
    // The picture widget and the drop-down live on movies that may be gone by now: OnUnload
    // let them go.
    m_heroImage = nullptr;
    // Done while m_scene still exists, since releasing clears the models of that scene.
    m_modelView.Release();
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    // The front end holds a delegate bound to this panel, so the ownership must end before the
    // panel does. If ending it runs OnRenderTargetReleased, that method finds m_heroImage null and
    // leaves the picture alone.
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
}

// Takes over the scene. The holder lets go first, as the assignment destroys the old scene it
// points to. A scene handed in before Initialize is kept, since Initialize makes one only when
// there is none.
void HeroSelectPanel::SetScene(std::unique_ptr<FrontEndModelScene> scene)
{
    m_modelView.Release();
    m_scene = std::move(scene);
}

void HeroSelectPanel::Initialize(const ChildRequest& request)
{
    LoadRememberedHeroes();
    // Init data that is missing, of another type or without a callback leaves m_result as it was.
    if (const auto* data = dynamic_cast<const InitData*>(request.initData.get());
        data != nullptr && data->heroChosen)
    {
        m_result = data->heroChosen;
    }
    struct Binding
    {
        const char* event;
        void (HeroSelectPanel::*handler)(const char*);
    };
    static constexpr Binding kBindings[] = {
        {"OnSelectHero", &HeroSelectPanel::OnSelectHero},
        {"OnClickAccept", &HeroSelectPanel::OnClickAccept},
        {"OnClickCancel", &HeroSelectPanel::OnClickCancel},
        {"OnClickRandom", &HeroSelectPanel::OnClickRandom},
        {"OnSelectDropDownItem", &HeroSelectPanel::OnSelectDropDownItem},
        {"OnRotateHero", &HeroSelectPanel::OnRotateHero},
        {"OnRotateHeroBegin", &HeroSelectPanel::OnRotateHeroBegin},
        {"OnRotateHeroEnd", &HeroSelectPanel::OnRotateHeroEnd},
    };
    for (const Binding& binding : kBindings)
    {
        // Each handler is attached twice, to the form's clip and to the panel's screen, so an
        // event arrives whichever of the two sends it.
        RegisterHandler(binding.event, EventDelegate(this, binding.handler));
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    // The panel's screen is made now (and hidden below), so that the hero picture and the
    // army drop-down lie on it; without a screen they lie on the form's movie.
    m_screen.Show();
    FEHelper::PopulateRaceDropDown(*this);
    SFMovie* pictureMovie = m_screen.GetMovie() != nullptr ? m_screen.GetMovie() : GetMovie();
    // The null test on m_heroImage keeps a second Initialize without an unload between from adding
    // a second picture widget.
    if (pictureMovie != nullptr && m_heroImage == nullptr)
    {
        m_heroImage = pictureMovie->AddBoundWidget(new SFRenderTarget(pictureMovie, kHeroImage));
        // The army drop-down goes on the same movie.
        m_picker = std::make_unique<ArmyChapterPicker>(pictureMovie, kChapterDropDown);
        m_picker->SetResultDelegate(
            fastdelegate::MakeDelegate(this, &HeroSelectPanel::OnArmyChosen));
    }
    // Must follow the exchange of the picker above: the chapters are stored in the picker, and
    // those given to the earlier one would be lost with it.
    LoadRememberedChapters();

    // One pixel each way is the fallback when there is no movie or no view, so the render target
    // never gets a zero size.
    int32_t width = 1;
    int32_t height = 1;
    if (const SFMovie* movie = GetMovie())
    {
        GFxViewport viewport;
        GFxPtr<GFxMovieView> view(movie->GetMovieView());
        if (view)
        {
            view->GetViewport(&viewport);
            // The buffer may span several monitors and the panel uses the size of one: a width of
            // 5760 over 3 monitors gives 1920. The inner max prevents a division by zero, the
            // outer one a zero result.
            width =
                std::max(1, viewport.bufferWidth / std::max(1, movie->GetHorizontalMonitorCount()));
            height =
                std::max(1, viewport.bufferHeight / std::max(1, movie->GetVerticalMonitorCount()));
        }
    }
    m_modelView.SetViewRect(0, 0, width, height);
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    if (frontEnd != nullptr)
    {
        // The delegate is the way back: when it runs, the panel takes its texture off the picture,
        // switches off the scene slot and drops its model scene.
        frontEnd->SetActiveOwner(kActiveOwner, fastdelegate::MakeDelegate(
                                                   this, &HeroSelectPanel::OnRenderTargetReleased));
    }
    FrontEndVis* vis = frontEnd != nullptr ? frontEnd->GetVis() : nullptr;
    if (vis != nullptr)
    {
        vis->Setup(width, height);
        if (FrontEndScene* pip = vis->GetScene(FrontEndVis::kPIPSlot))
        {
            pip->active = true;
        }
        auto* target = dynamic_cast<SFRenderTarget*>(m_heroImage);
        pm::Texture* texture = vis->GetRenderTexture();
        // The texture is bound to its name before the clip is told to load that name, and nothing
        // is loaded if the binding fails.
        if (target != nullptr && texture != nullptr &&
            target->SetRenderTexture(kRenderTexture, texture, !vis->IsFallbackShown()))
        {
            SFCallLoadMovie(kRenderTexture, target->GetClipPath(), target);
        }
    }
    // Sized like the render target set up above. It has to exist before LoadWindowSettings, which
    // does nothing without a scene.
    if (m_scene == nullptr)
    {
        m_scene = std::make_unique<FrontEndModelScene>(width, height);
        m_scene->SetRenderView(vis);
    }
    LoadWindowSettings();
    OnRotateHero("");
    Hide();
}

void HeroSelectPanel::OnUnload()
{
    // Hero choices are kept in memory while the panel runs and reach the profile's settings here.
    SaveRememberedHeroes();
    m_modelView.Release();
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    // Ownership goes back while m_heroImage is still set, because the delegate uses it to take the
    // texture off the picture.
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);  // its delegate gives the target back
    }
    // A picker without a movie replaces the one on the screen, so nothing refers to the drop-down
    // once the screen is released and m_picker is still not null.
    m_picker = std::make_unique<ArmyChapterPicker>(nullptr, kChapterDropDown);
    // The widget may lie on the panel's own screen, so it is removed before m_screen.Release().
    if (m_heroImage != nullptr && m_heroImage->GetMovie() != nullptr)
    {
        m_heroImage->GetMovie()->RemoveWidget(m_heroImage);
    }
    m_heroImage = nullptr;
    m_screen.Release();
    // A drag may have hidden the cursor.
    Plat::Input::ShowCursor(true);
    m_cursorHidden = false;
}

void HeroSelectPanel::OnUpdate(float seconds)
{
    // The models are animated only while the panel is open; the scene itself lives on between
    // openings.
    if (m_scene != nullptr && m_showing)
    {
        m_scene->Update(seconds);
    }
}

// ---------------------------------------------------------------------------------------------
// Calls to the clip and to the panel's screen

namespace
{
// A call of the panel: on its screen movie when that lives (what the player sees), else on
// its clip.
void SendToPanel(BaseForm& form, SFMovie* screen, const char* function,
                 std::initializer_list<GFxValue> args)
{
    if (screen != nullptr)
    {
        SFCallInvoke(screen, function, args);
        return;
    }
    form.Invoke(function, nullptr, args.size() != 0 ? args.begin() : nullptr,
                static_cast<uint32_t>(args.size()));
}
}  // namespace

// Focus follows visibility, so a hidden chat does not ask for the keyboard. Opening a slot hides
// the chat, and each way of closing that the panel handles itself brings it back.
void HeroSelectPanel::SetLobbyChatVisible(bool visible)
{
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->SetVisible(visible);
        chat->SetFocusWanted(visible);
    }
}

void HeroSelectPanel::LoadWindowSettings()
{
    if (m_scene == nullptr)
    {
        return;
    }
    // The held models are cleared before the script is read, so the preview is empty afterwards.
    // ApplyRace therefore calls this ahead of ShowRace, which builds the model again.
    m_modelView.Release();
    // A script that fails to load is only traced; the panel carries on with the scene it has.
    if (!m_scene->LoadSceneScript(FrontEndModelScene::kHeroSelectionScript))
    {
        dbTracef("HeroSelectPanel - the window settings %s could not be read",
                 FrontEndModelScene::kHeroSelectionScript);
    }
}

void HeroSelectPanel::LoadRememberedChapters()
{
    TeamColourManager* colours = TeamColourManager::Instance();
    const ModSetup* setup = ModSetup::Instance();
    if (colours == nullptr || setup == nullptr)
    {
        return;
    }
    std::vector<uint8_t> races;
    for (size_t i = 0; i < setup->GetRaceCount(); ++i)
    {
        races.push_back(setup->GetRaceIDAt(i));
    }
    // The profile is optional. Without one the loop below still hands the picker the chapter
    // indices that the colour manager holds already.
    if (PlayerProfile* profile = PlayerProfileMan::Current())
    {
        colours->LoadProfile(
            profile->GetSettings(),
            [setup](std::string_view name) { return setup->GetRaceIDByName(name); }, races);
    }
    for (const uint8_t race : races)
    {
        m_picker->SetOwnerChapter(race, colours->LookupIndex(race));
    }
}

void HeroSelectPanel::Hide()
{
    // This flag gates the accept, cancel, random and drop-down events as well as the scene update,
    // so a late event from a hidden screen does nothing. The models are not touched: the methods
    // that close the panel call HideHeroModel first.
    m_showing = false;
    SendToPanel(*this, m_screen.GetMovie(), "Receive_HideHeroSelect", {});
    if (FormScreenMovie* screen = m_screen.GetMovie())
    {
        screen->SetVisible(false);
    }
}

void HeroSelectPanel::Receive_SetRaceIcon(uint8_t race)
{
    const ModSetup* setup = ModSetup::Instance();
    std::string name = setup != nullptr ? setup->GetRaceName(race) : std::string();
    // The set-up's own name comes first; the hero list source fills in when there is no set-up or
    // it has no name for the race.
    if (name.empty())
    {
        name = FEHelpers::HeroListSource::Instance().GetRaceName(race);
    }
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetRaceIcon",
                {GFxValue::MakeString(name.c_str())});
    // The screen titles the race by its display name.
    if (FormScreenMovie* screen = m_screen.GetMovie())
    {
        std::u16string title;
        FEHelpers::HeroListSource::Instance().GetRaceDisplayName(race, title);
        SFCallInvoke(screen, "Receive_SetRaceTitle", {GFxValue::MakeStringW(title.c_str())});
    }
}

void HeroSelectPanel::Receive_SetCurrentRank(uint8_t race)
{
    // The rank line of the race shown: "Rank N", how far the experience lies into the rank and
    // the rank's width (both 0 without the rank manager).
    const uint8_t rank = MatchSetupHelpers::GetLocalRaceRank(race);
    const RankManager* ranks = RankManager::Instance();
    // Negative experience becomes 0 before the cast, since -1 would turn into 4294967295 and count
    // as a huge amount of experience.
    const uint32_t experience =
        static_cast<uint32_t>(std::max(StatLogging::Instance().GetLocalPvpExperience(race), 0));
    LocString text;
    Localizer::FormatText(text, kRankText, static_cast<int32_t>(rank));
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetCurrentRank",
                {GFxValue::MakeStringW(text.GetText().c_str()),
                 GFxValue::MakeNumber(ranks != nullptr ? ranks->GetExpIntoRank(experience) : 0),
                 GFxValue::MakeNumber(ranks != nullptr ? ranks->GetRankSpan(rank) : 0)});
}

void HeroSelectPanel::ShowHeroModel()
{
    if (m_scene == nullptr)
    {
        return;
    }
    // Released before the lookup, so that a hero without a unit leaves an empty preview and not
    // the model of the previous choice.
    m_modelView.Release();
    // An undecided or random hero is previewed as hero 0. m_hero itself keeps its special value,
    // which is what gets reported.
    const uint8_t hero = m_hero == kRandom || m_hero == kNone ? 0 : m_hero;
    SetPreviewUnit(*m_scene, m_shownRace, hero, MatchSetupHelpers::GetLocalRaceRank(m_shownRace),
                   m_chapter.keyName);
    m_scene->SetVisible(true);
    // Held only after the models are in, so the count is right and the next Release clears them.
    m_modelView.Hold(m_scene.get(), static_cast<int32_t>(m_scene->GetModelCount()));
    if (m_scene->GetModelCount() > 0)
    {
        // The models are newly made and know nothing of earlier turning, so the current angle is
        // applied again. Only model 0 turns, as in OnRotateHero.
        m_scene->RotateModel(0, m_angle);
    }
}

void HeroSelectPanel::HideHeroModel()
{
    m_modelView.Release();
    if (m_scene != nullptr)
    {
        m_scene->SetVisible(false);
    }
}

// ---------------------------------------------------------------------------------------------
// The owner's side

void HeroSelectPanel::ShowForSlot(int32_t slot, uint8_t race, bool computer, CloseDelegate onClose)
{
    m_onClose = onClose;
    m_computer = computer;
    m_showing = true;
    // Shown before the first call below, because SendToPanel picks the screen only if its movie
    // exists and otherwise falls back to the clip.
    m_screen.Show();
    const std::string text = std::to_string(slot);
    SendToPanel(*this, m_screen.GetMovie(), "Receive_ShowHeroSelect",
                {GFxValue::MakeString(text.c_str()), GFxValue::MakeBool(computer)});
    // The races to choose from on the screen's race buttons.
    if (FormScreenMovie* screen = m_screen.GetMovie())
    {
        std::vector<GFxStoredValue> names;
        // Six names go out even if fewer races are listed, so the screen gets a value for each
        // button. Positions past the end ask for the name of kNone.
        for (int32_t position = 0; position < kShownRaceNames; ++position)
        {
            std::u16string name;
            FEHelpers::HeroListSource::Instance().GetRaceDisplayName(
                RaceAtDropDownPosition(position), name);
            names.push_back(GFxStoredValue::StringW(name));
        }
        FEHelpers::SendValues(screen, "Receive_SetRaceNames", names);
    }
    ApplyRace(slot, race);
}

void HeroSelectPanel::OpenForSlot(int32_t slotIndex, uint8_t race, bool computer,
                                  CloseDelegate onClose)
{
    ShowForSlot(slotIndex, race, computer, onClose);
}

uint8_t HeroSelectPanel::GetRememberedHero(uint8_t race) const
{
    return m_selection.GetRememberedHero(race);
}

void HeroSelectPanel::RememberHero(uint8_t race, uint8_t hero)
{
    m_selection.RememberHero(race, hero);
}

// Settles the race for a slot and reports the starting choice. For slot 2 opened with kRandom,
// where race 3 is drawn, m_race stays kRandom, m_shownRace becomes 3, m_hero becomes kRandom, and
// the callback gets slot 2, kRandom, kRandom and the picker's index.
void HeroSelectPanel::ApplyRace(int32_t slot, uint8_t race)
{
    SetLobbyChatVisible(false);
    if (race == kNone)
    {
        // A slot without a race yet starts from the preselected one.
        race = PreselectedRace();
    }
    m_race = race;
    m_selection.Receive_CanAccessRace(race);
    LoadWindowSettings();
    // Set before ShowRace, which keys the army drop-down with it.
    m_slot = slot;
    ShowRace(race == kRandom ? GetRandomRaceID(kRandomRaceFlags) : race);
    // The owner hears of the choice as soon as the panel opens, before a click, so its callback
    // must cope with being called several times for one opening.
    if (m_result)
    {
        m_result(slot, race, m_hero, m_picker->GetSelectedChapterIndex());
    }
}

// Shows a race by name; an unknown name changes nothing. m_race is left alone, so a caller that
// means this as the choice sets it beforehand.
void HeroSelectPanel::SetRace(std::string_view raceName)
{
    const ModSetup* setup = ModSetup::Instance();
    const uint8_t race = setup != nullptr ? setup->GetRaceIDByName(raceName) : kNone;
    if (race != kNone)
    {
        ShowRace(race);
    }
}

// Brings every part of the panel in line with one concrete race. It reads m_race to tell a random
// choice from a fixed one and m_slot for the army drop-down, so both must be current. A race that
// is not listed selects position -1 in the race drop-down.
void HeroSelectPanel::ShowRace(uint8_t race)
{
    m_shownRace = race;
    m_selection.SelectDropDown(DropDownPositionOfRace(race));
    Receive_SetRaceIcon(race);
    Receive_SetCurrentRank(race);

    // The heroes of the race shown, the remembered one selected (a random race keeps a random
    // hero).
    FEHelpers::HeroDisplayList heroes;
    FEHelpers::HeroListSource::Instance().GetRaceHeroList(race, heroes);
    FEHelpers::Receive_PopulateHeroList(*this, heroes);
    if (FormScreenMovie* screen = m_screen.GetMovie())
    {
        std::vector<GFxStoredValue> names;
        // Exactly four names are sent. A race with two heroes gives its two names and then two
        // blanks, which clears the names a longer list left behind; heroes past the fourth get no
        // button here.
        for (size_t i = 0; i < kShownHeroNames; ++i)
        {
            names.push_back(GFxStoredValue::StringW(i < heroes.size() ? heroes[i].name : u""));
        }
        FEHelpers::SendValues(screen, "Receive_SetHeroNames", names);
    }
    if (m_race == kRandom)
    {
        m_hero = kRandom;
    }
    else
    {
        const uint8_t remembered = GetRememberedHero(race);
        // The remembered index may come from a profile written for a longer list: 5 with only 4
        // heroes falls back to 0. An empty list gives 0 as well.
        m_hero = remembered < heroes.size() ? remembered : 0;
        SelectHero(m_hero);
    }

    // A new race faces the front.
    m_angle = 0.0f;
    // Comes after the hero and the angle are set, since it reads both.
    ShowHeroModel();
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                {GFxValue::MakeBool(true)});

    // The race and the slot go in before the rebuild, and the entry is selected last, from the
    // rebuilt list.
    m_picker->SetRace(race);
    m_picker->SetKey(m_slot);
    m_picker->Rebuild();
    m_picker->SelectKeyEntry();
}

// Reads the hero index of each race from nested profile tables keyed by race name. Every
// successful PushTable is matched by one PopTable on each path, otherwise later reads of the
// settings would start in the wrong table.
void HeroSelectPanel::LoadRememberedHeroes()
{
    PlayerProfile* profile = PlayerProfileMan::Current();
    const ModSetup* setup = ModSetup::Instance();
    if (profile == nullptr || setup == nullptr)
    {
        return;
    }
    Velloc& settings = profile->GetSettings();
    if (!settings.PushTable(kProfileTable))
    {
        return;
    }
    if (settings.PushTable(kProfileHeroTable))
    {
        for (Velloc::Iterator entry = settings.IterateBegin(); entry != settings.IterateEnd();
             ++entry)
        {
            const char* name = entry.GetName();
            // PushTable is tested last, so on each path that reaches the continue nothing is left
            // open and nothing needs popping.
            if (entry.GetType() != LUA_TTABLE || name == nullptr || !settings.PushTable(entry))
            {
                continue;
            }
            double hero = 0.0;
            if (!settings.GetNumber(kProfileHeroKey, hero))
            {
                hero = 0.0;
            }
            // Closed before the next step of the loop, so that the iteration goes on in the table
            // it began in.
            settings.PopTable();
            const uint8_t race = setup->GetRaceIDByName(name);
            // A name the current mod does not know is skipped, so profile entries of other mods do
            // no harm to the selection.
            if (race != kNone)
            {
                RememberHero(race, StoredHeroIndex(hero));
            }
        }
        settings.PopTable();
    }
    settings.PopTable();
}

void HeroSelectPanel::SaveRememberedHeroes() const
{
    PlayerProfile* profile = PlayerProfileMan::Current();
    const ModSetup* setup = ModSetup::Instance();
    if (profile == nullptr || setup == nullptr)
    {
        return;
    }
    Velloc& settings = profile->GetSettings();
    if (!settings.PushTable(kProfileTable, true))
    {
        return;
    }
    if (settings.PushTable(kProfileHeroTable, true))
    {
        // The map is ordered: ascending race ids.
        for (const auto& [race, hero] : m_selection.GetRememberedHeroes())
        {
            // A race without a blueprint in this mod is not written, and whatever the profile
            // already holds for it stays. The push is again the last test, so a skipped race
            // leaves no table open.
            if (setup->GetRaceBlueprint(race) == nullptr ||
                !settings.PushTable(setup->GetRaceName(race).c_str(), true))
            {
                continue;
            }
            settings.SetNumber(kProfileHeroKey, hero);
            settings.PopTable();
        }
        settings.PopTable();
    }
    settings.PopTable();
}

// Takes the army picked in the drop-down and redraws the hero in it. The scene gets the address of
// the panel's own copy, not of the argument, so the pointer does not depend on how long the picker
// keeps its entry.
int32_t HeroSelectPanel::OnArmyChosen(const Chapter& chapter)
{
    m_chapter = chapter;
    if (m_scene != nullptr)
    {
        m_scene->SetChapter(&m_chapter);
    }
    ShowHeroModel();
    return m_picker->GetSelectedChapterIndex();
}

// ---------------------------------------------------------------------------------------------
// Clip events

void HeroSelectPanel::OnClickRandom(const char* /*text*/)
{
    if (!m_showing)
    {
        return;
    }
    SetLobbyChatVisible(true);
    if (m_result)
    {
        // Neither race nor hero is settled, so both go out as kRandom and the chapter as -1. The
        // call precedes FinishChoice, which wipes m_slot.
        m_result(m_slot, kRandom, kRandom, -1);
    }
    FinishChoice();
}

// Common end of accept and random. It clears the choice, so m_result must have been called before
// it.
void HeroSelectPanel::FinishChoice()
{
    if (m_scene != nullptr)
    {
        HideHeroModel();
        SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                    {GFxValue::MakeBool(false)});
    }
    // Slot -1 marks the panel as having no slot, and OnSelectHero ignores events while it is set.
    m_slot = -1;
    m_hero = kNone;
    m_race = kNone;
    m_selection.Receive_CanAccessRace(kNone);
    PlayFrontEndSound(kClickSound);
    PlayFrontEndSound(kJumpSound);
    Hide();
}

void HeroSelectPanel::OnClickCancel(const char* /*text*/)
{
    if (!m_showing)
    {
        return;
    }
    // An owner that gave a close callback takes over the whole cancel: no result is sent, and the
    // panel stays up with its model until the owner acts.
    if (m_onClose)
    {
        m_onClose(m_slot);
        return;
    }
    SetLobbyChatVisible(true);
    if (m_result)
    {
        // Slot -1 tells the owner that nothing was chosen; a real choice carries the slot that was
        // opened.
        m_result(-1, kNone, kNone, -1);
    }
    if (m_scene != nullptr)
    {
        HideHeroModel();
        SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                    {GFxValue::MakeBool(false)});
    }
    PlayFrontEndSound(kCancelSound);
    PlayFrontEndSound(kWipeSound);
    Hide();
}

void HeroSelectPanel::OnClickAccept(const char* /*text*/)
{
    if (!m_showing)
    {
        return;
    }
    SetLobbyChatVisible(true);
    // A random race has no chapter yet: the drawn race's is not the one it will play.
    const bool random = m_race == kRandom || m_race == kNone;
    const int32_t chapter = random ? -1 : m_picker->GetSelectedChapterIndex();
    // Only a human slot with a settled race updates the last used chapter, so setting up a
    // computer player does not change the player's own preference.
    if (!m_computer && !random)
    {
        if (TeamColourManager* colours = TeamColourManager::Instance())
        {
            colours->SetLastUsedChapterIndex(m_race, chapter);
        }
    }
    if (m_result)
    {
        // Accepting race 3, hero 2 and chapter 4 for slot 1 reports 1, 3, 2, 4. With the race
        // still random the last value is -1. FinishChoice follows because it resets these members.
        m_result(m_slot, m_race, m_hero, chapter);
    }
    FinishChoice();
}

void HeroSelectPanel::OnSelectHero(const char* text)
{
    int32_t index = 0;
    // Text that is not a whole number is dropped, as is any event that comes when no slot is open.
    if (m_slot == -1 || !ParseInteger(text, index))
    {
        return;
    }
    FEHelpers::HeroDisplayList heroes;
    FEHelpers::HeroListSource::Instance().GetRaceHeroList(m_shownRace, heroes);
    if (index < 0 || static_cast<size_t>(index) >= heroes.size())
    {
        return;  // the index comes from the movie: only a hero of the list is taken
    }
    // The first accepted selection makes no sound; the ones after it click.
    if (!m_firstSelection)
    {
        PlayFrontEndSound(kClickSound);
    }
    m_firstSelection = false;
    std::vector<HeroInfo> squads;
    // Looked up for the trace line only. The conditions run left to right, so the list is indexed
    // only after its size is checked; a missing squad does not stop the selection.
    const bool haveSquad = GetRaceHeroes(m_shownRace, squads) &&
                           static_cast<size_t>(index) < squads.size() &&
                           squads[static_cast<size_t>(index)].unitSbp != nullptr;
    dbTracef("Hero %s has been selected",
             haveSquad ? squads[static_cast<size_t>(index)].unitSbp->GetFilename().c_str() : "");
    // A hero of the race shown makes that race the choice.
    m_race = m_shownRace;
    // If the race was random and 3 was drawn, a click on hero 1 has just turned m_race from
    // kRandom into 3. OnClickAccept then reports race 3 and hero 1 with the picker's chapter index
    // and not -1.
    m_hero = static_cast<uint8_t>(index);
    // Only the local player's own slot teaches the profile his hero.
    if (m_slot == 0)
    {
        RememberHero(m_race, m_hero);
    }
    ShowHeroModel();
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                {GFxValue::MakeBool(true)});
}

void HeroSelectPanel::OnSelectDropDownItem(const char* text)
{
    int32_t dropDown = 0;
    int32_t item = 0;
    // The text holds two numbers, the drop-down first and the item second; both must parse.
    if (!m_showing || !ParseIntPair(text, dropDown, item))
    {
        return;
    }
    if (dropDown == kRaceDropDown)
    {
        // The item counts the listed races only (PopulateRaceDropDown's list).
        const uint8_t race = RaceAtDropDownPosition(item);
        const ModSetup* setup = ModSetup::Instance();
        if (race != kNone && setup != nullptr)
        {
            // Set before SetRace, because ShowRace tests m_race: a leftover kRandom would keep the
            // hero random although a race was picked.
            m_race = race;
            SetRace(setup->GetRaceName(race));
        }
        return;
    }
    // An item of any other drop-down is taken as an army. The picker answers through OnArmyChosen,
    // which redraws the model.
    m_picker->ChooseByIndex(item);
}

void HeroSelectPanel::OnRotateHero(const char* text)
{
    // A drag's step, 128 to the radian; no step faces the front again.
    if (text == nullptr || *text == '\0')
    {
        m_angle = 0.0f;
    }
    else
    {
        const char* end = text + std::strlen(text);
        double step = 0.0;
        const auto [next, error] = std::from_chars(text, end, step);
        // The whole text must be a number, so "12px" is refused and the angle stays. from_chars
        // also accepts "inf" and "nan"; a NaN added once would remain in m_angle through all later
        // steps.
        if (error != std::errc() || next != end || !std::isfinite(step))
        {
            return;
        }
        // Steps add up over the drag: 64 adds half a radian, and another 64 makes it one radian.
        m_angle += static_cast<float>(step) * kRadiansPerRotationStep;
    }
    // The angle is kept even when there is no model to turn; ShowHeroModel applies it to the next
    // one, unless ShowRace resets it first.
    if (m_scene != nullptr && m_scene->GetModelCount() > 0)
    {
        m_scene->RotateModel(0, m_angle);
    }
}

void HeroSelectPanel::OnRotateHeroBegin(const char* /*text*/)
{
    float x = 0.0f;
    float y = 0.0f;
    // The position is kept so that the end of the drag can put the cursor back where it began,
    // however far the mouse has moved.
    Plat::Input::GetCursorPos(x, y);
    m_cursorX = x;
    m_cursorY = y;
    if (Plat::Input::IsCursorVisible())
    {
        Plat::Input::ShowCursor(false);
        m_cursorHidden = true;
    }
}

void HeroSelectPanel::OnRotateHeroEnd(const char* /*text*/)
{
    // Moved back while the cursor is still hidden, so it does not show for a moment at the place
    // where the drag ended.
    Plat::Input::SetCursorPos(m_cursorX, m_cursorY);
    if (!Plat::Input::IsCursorVisible())
    {
        Plat::Input::ShowCursor(true);
    }
    m_cursorHidden = false;
}

// Gives up everything tied to the shared render target. Afterwards m_scene is null, and the other
// methods test for that, so the panel can still take events without a preview. Initialize makes a
// new scene.
void HeroSelectPanel::OnRenderTargetReleased(int32_t /*newOwner*/)
{
    if (auto* target = dynamic_cast<SFRenderTarget*>(m_heroImage);
        target != nullptr && !target->GetRenderTextureName().empty())
    {
        // Undoes the steps of Initialize: the name loses its texture first, then the clip unloads
        // what it showed. Without a bound texture there is nothing to undo.
        target->SetRenderTexture(kRenderTexture, nullptr);
        SFCallLoadMovie(nullptr, target->GetClipPath(), target);
    }
    // The front end's target draws nothing of the panel any more.
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    if (FrontEndVis* vis = frontEnd != nullptr ? frontEnd->GetVis() : nullptr)
    {
        if (FrontEndScene* pip = vis->GetScene(FrontEndVis::kPIPSlot))
        {
            pip->active = false;
        }
    }
    if (m_scene != nullptr)
    {
        // Has to come before the reset, since the holder still points to the scene and clears its
        // models.
        HideHeroModel();
        m_scene.reset();
    }
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                {GFxValue::MakeBool(false)});
    if (m_heroImage != nullptr)
    {
        // Only hidden here; the widget stays on its movie until OnUnload removes it.
        m_heroImage->SetVisible(false);
    }
}
