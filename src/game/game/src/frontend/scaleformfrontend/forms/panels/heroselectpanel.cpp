#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/formarguments.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/gfx.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
constexpr int32_t kChatLobbyLayer = 3;
constexpr size_t kShownHeroNames = 4;   // the hero buttons of the panel's screen
constexpr int32_t kShownRaceNames = 6;  // its race buttons, the race drop-down's first places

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
        if (listed++ == position)
        {
            return race;
        }
    }
    return HeroSelectPanel::kNone;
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
    if (profile != nullptr && profile->ReadSettingInt("live", "LastUsedRaceID", last) &&
        last >= 0 && last < HeroSelectPanel::kRandom && IsKnownRace(static_cast<uint8_t>(last)))
    {
        return static_cast<uint8_t>(last);
    }
    return RaceAtDropDownPosition(0);
}

// The squad of a race's hero: the hero entry of the race's loaded race bag; null when the
// race, its bag or the hero is missing.
const PropertyBagGroup* FindHeroSquad(uint8_t race, uint8_t hero)
{
    const ModSetup* setup = ModSetup::Instance();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (setup == nullptr || groups == nullptr)
    {
        return nullptr;
    }
    const std::string name = setup->GetRaceName(race);
    const PropertyBagGroup* group = name.empty() ? nullptr : groups->GetGroup("racebps\\" + name);
    const RaceBag* bag = group != nullptr && group->GetType() == BGT_Race && group->IsLoadComplete()
                             ? Query<RaceBag>(*group)
                             : nullptr;
    if (bag == nullptr || hero >= bag->heroes.size())
    {
        return nullptr;
    }
    return bag->heroes[hero].unitSbp;
}

// The online level the slot publishes in its metadata; -1 (no rank attachments) when it has
// none.
int32_t SlotOnlineLevel(int32_t slot)
{
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info) || slot < 0 ||
        static_cast<size_t>(slot) >= info.slots.size())
    {
        return -1;
    }
    MessageBuffer buffer(info.slots[static_cast<size_t>(slot)].metaData);
    SlotMetaData data;
    return ReadSlotArmyColours(buffer, data) ? data.onlineLevel : -1;
}
}  // namespace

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

void ModelViewHolder::Hold(FrontEndModelScene* scene, int32_t modelCount)
{
    m_view.scene = scene;
    m_modelCount = std::max(modelCount, 0);
}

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
    m_selection.SetAllRacesAccessible(true);
    m_picker->SetResultDelegate(fastdelegate::MakeDelegate(this, &HeroSelectPanel::OnArmyChosen));
}

HeroSelectPanel::~HeroSelectPanel()
{
    // The picture widget and the drop-down live on movies that may be gone by now: OnUnload
    // let them go.
    m_heroImage = nullptr;
    m_modelView.Release();
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
}

void HeroSelectPanel::SetScene(std::unique_ptr<FrontEndModelScene> scene)
{
    m_modelView.Release();
    m_scene = std::move(scene);
}

void HeroSelectPanel::Initialize(const ChildRequest& request)
{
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
        RegisterHandler(binding.event, EventDelegate(this, binding.handler));
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    // The panel's screen is made now (and hidden below), so that the hero picture and the
    // army drop-down lie on it; without a screen they lie on the form's movie.
    m_screen.Show();
    SFMovie* pictureMovie = m_screen.GetMovie() != nullptr ? m_screen.GetMovie() : GetMovie();
    if (pictureMovie != nullptr && m_heroImage == nullptr)
    {
        m_heroImage = pictureMovie->AddBoundWidget(new SFRenderTarget(pictureMovie, kHeroImage));
        // The army drop-down goes on the same movie.
        m_picker = std::make_unique<ArmyChapterPicker>(pictureMovie, kChapterDropDown);
        m_picker->SetResultDelegate(
            fastdelegate::MakeDelegate(this, &HeroSelectPanel::OnArmyChosen));
    }

    int32_t width = 1;
    int32_t height = 1;
    if (const SFMovie* movie = GetMovie())
    {
        GFxViewport viewport;
        GFxPtr<GFxMovieView> view(movie->GetMovieView());
        if (view)
        {
            view->GetViewport(&viewport);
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
        if (target != nullptr && texture != nullptr &&
            target->SetRenderTexture(kRenderTexture, texture, !vis->IsFallbackShown()))
        {
            SFCallLoadMovie(kRenderTexture, target->GetClipPath(), target);
        }
    }
    if (m_scene == nullptr)
    {
        m_scene = std::make_unique<FrontEndModelScene>(width, height);
        m_scene->SetRenderView(vis);
    }
    Hide();
}

void HeroSelectPanel::OnUnload()
{
    m_modelView.Release();
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);  // its delegate gives the target back
    }
    m_picker = std::make_unique<ArmyChapterPicker>(nullptr, kChapterDropDown);
    if (m_heroImage != nullptr && m_heroImage->GetMovie() != nullptr)
    {
        m_heroImage->GetMovie()->RemoveWidget(m_heroImage);
    }
    m_heroImage = nullptr;
    m_screen.Release();
}

void HeroSelectPanel::OnUpdate(float seconds)
{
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

void HeroSelectPanel::SetLobbyChatVisible(bool visible)
{
    if (Plat::Options::Exist(kNoChatLobbySwitch))
    {
        return;
    }
    if (SFMovie* chat = FindPanelMovie(PanelMovieIDs::kChatChannels, kChatLobbyLayer))
    {
        chat->SetVisible(visible);
    }
}

void HeroSelectPanel::Hide()
{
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

void HeroSelectPanel::ShowHeroModel()
{
    if (m_scene == nullptr)
    {
        return;
    }
    m_modelView.Release();
    const uint8_t hero = m_hero == kRandom || m_hero == kNone ? 0 : m_hero;
    const int32_t units = m_scene->ShowSquad(FindHeroSquad(m_shownRace, hero),
                                             SlotOnlineLevel(m_slot), m_chapter.keyName);
    m_scene->SetVisible(true);
    m_modelView.Hold(m_scene.get(), units);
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
    m_screen.Show();
    const std::string text = std::to_string(slot);
    SendToPanel(*this, m_screen.GetMovie(), "Receive_ShowHeroSelect",
                {GFxValue::MakeString(text.c_str()), GFxValue::MakeBool(computer)});
    // The races to choose from: the clip's drop-down, the screen's race buttons.
    FEHelper::PopulateRaceDropDown(*this);
    if (FormScreenMovie* screen = m_screen.GetMovie())
    {
        std::vector<GFxStoredValue> names;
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
    m_shownRace = race == kRandom ? GetRandomRaceID(kRandomRaceFlags) : race;

    if (m_scene != nullptr)
    {
        std::string script;
        FEHelpers::MakeFrontEndMoviePath(script, kSceneScript, ".lua");
        m_modelView.Release();
        if (!m_scene->LoadSceneScript(script))
        {
            dbTracef("HeroSelectPanel::ApplyRace - the scene script %s could not be read",
                     script.c_str());
        }
    }
    m_slot = slot;
    Receive_SetRaceIcon(m_shownRace);

    // The heroes of the race shown, the remembered one selected (a random race keeps a random
    // hero).
    FEHelpers::HeroDisplayList heroes;
    FEHelpers::HeroListSource::Instance().GetRaceHeroList(m_shownRace, heroes);
    FEHelpers::Receive_PopulateHeroList(*this, heroes);
    if (FormScreenMovie* screen = m_screen.GetMovie())
    {
        std::vector<GFxStoredValue> names;
        for (size_t i = 0; i < kShownHeroNames; ++i)
        {
            names.push_back(GFxStoredValue::StringW(i < heroes.size() ? heroes[i].name : u""));
        }
        FEHelpers::SendValues(screen, "Receive_SetHeroNames", names);
    }
    if (race == kRandom)
    {
        m_hero = kRandom;
    }
    else
    {
        const uint8_t remembered = GetRememberedHero(race);
        m_hero = remembered < heroes.size() ? remembered : 0;
        SelectHero(m_hero);
    }

    ShowHeroModel();
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                {GFxValue::MakeBool(true)});
    if (m_scene != nullptr)
    {
        m_scene->SetRotation(0.0f);
    }

    m_picker->SetRace(m_shownRace);
    m_picker->SetKey(slot);
    m_picker->Rebuild();
    m_picker->SelectKeyEntry();

    if (m_result)
    {
        m_result(slot, race, m_hero, m_picker->GetSelectedChapterIndex());
    }
}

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
        m_result(m_slot, kRandom, kRandom, -1);
    }
    HideHeroModel();
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                {GFxValue::MakeBool(false)});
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
    if (m_onClose)
    {
        m_onClose(m_slot);
        return;
    }
    SetLobbyChatVisible(true);
    if (m_result)
    {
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
    if (m_race != kRandom && m_race != kNone)
    {
        RememberHero(m_race, m_hero);
    }
    if (m_result)
    {
        m_result(m_slot, m_race, m_hero,
                 m_race == kRandom ? -1 : m_picker->GetSelectedChapterIndex());
    }
    HideHeroModel();
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                {GFxValue::MakeBool(false)});
    PlayFrontEndSound(kClickSound);
    Hide();
}

void HeroSelectPanel::OnSelectHero(const char* text)
{
    int32_t index = 0;
    if (!m_showing || !ParseInteger(text, index))
    {
        return;
    }
    FEHelpers::HeroDisplayList heroes;
    FEHelpers::HeroListSource::Instance().GetRaceHeroList(m_shownRace, heroes);
    if (index < 0 || static_cast<size_t>(index) >= heroes.size())
    {
        return;  // the index comes from the movie: only a hero of the list is taken
    }
    // A hero of the race shown makes that race the choice.
    m_race = m_shownRace;
    m_hero = static_cast<uint8_t>(index);
    RememberHero(m_race, m_hero);
    SelectHero(m_hero);
    ShowHeroModel();
    PlayFrontEndSound(kClickSound);
}

void HeroSelectPanel::OnSelectDropDownItem(const char* text)
{
    int32_t dropDown = 0;
    int32_t item = 0;
    if (!m_showing || !ParseOptionsIntPair(text, dropDown, item))
    {
        return;
    }
    if (dropDown == kRaceDropDown)
    {
        const uint8_t race = RaceAtDropDownPosition(item);
        if (race != kNone)
        {
            ApplyRace(m_slot, race);
        }
        return;
    }
    m_picker->ChooseByIndex(item);
}

void HeroSelectPanel::OnRotateHero(const char* text)
{
    // The text is the turn in whole degrees (a drag's step, a button's turn).
    int32_t degrees = 0;
    if (m_scene != nullptr && ParseInteger(text, degrees))
    {
        const int32_t turned = static_cast<int32_t>(m_scene->GetRotation()) + degrees % 360;
        m_scene->SetRotation(static_cast<float>((turned % 360 + 360) % 360));
    }
}

void HeroSelectPanel::OnRotateHeroBegin(const char* /*text*/)
{
    float x = 0.0f;
    float y = 0.0f;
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
    Plat::Input::SetCursorPos(m_cursorX, m_cursorY);
    if (!Plat::Input::IsCursorVisible())
    {
        Plat::Input::ShowCursor(true);
    }
    m_cursorHidden = false;
}

void HeroSelectPanel::OnRenderTargetReleased(int32_t /*newOwner*/)
{
    if (auto* target = dynamic_cast<SFRenderTarget*>(m_heroImage);
        target != nullptr && !target->GetRenderTextureName().empty())
    {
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
        HideHeroModel();
        m_scene.reset();
    }
    SendToPanel(*this, m_screen.GetMovie(), "Receive_SetHeroRotationVisible",
                {GFxValue::MakeBool(false)});
    if (m_heroImage != nullptr)
    {
        m_heroImage->SetVisible(false);
    }
}
