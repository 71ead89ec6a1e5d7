/*
 * Runs the panel for spectators and replay viewers: a few toggles, the fog list, hiding the HUD,
 * and one arrow that marks a unit or a spot on the ground. Button releases, list changes and
 * button hotkeys work in two steps: the handler queues a press with the host, and OnWidgetPressed
 * carries it out by its argument. The fog key is the exception and acts directly in OnInput. The
 * arrow press makes this binding the host's targeting binding, and the picked target then arrives
 * in OnTargetPicked. Game type, fog and arrows are reached through ObserverPanelServices, which
 * the binding owns.
 */
#include "game/gamemodui/bindings/bindingobserverpanel.h"

#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/math/matrix.h"
#include "engine/platform/keynames.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindingfactory.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/playbackpanel.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using OP = BindingObserverPanel;

constexpr const char* kPanelPath = "/observer_panel_mc";
constexpr const char* kPlaybackControlsPath = "/playback_panel_mc";
constexpr const char* kFogOptionsKey = "fow_options";
constexpr uint32_t kAllFields = 0xFFFFFFFFu;
constexpr uint32_t kMarkableFlags = Entity::EF_Spawned | Entity::EF_Alive;

// The position in this table is the button's identity: it indexes m_buttons, is queued as the
// press argument and is matched against kInfantryFog, kArrow and the others in OnWidgetPressed.
// The paths, the hotkey names and those constants must therefore keep one order.
constexpr const char* kButtonPaths[OP::kButtonCount] = {
    "/observer_panel_mc/infantry_fow_btn",
    "/observer_panel_mc/arrow_btn",
    "/observer_panel_mc/cursor_btn",
    "/minimize_btn",
    "/hide_ui_btn",
};
// The key bindings of the first four buttons; the hide-UI button has none.
constexpr const char* kHotkeyNames[OP::kButtonCount] = {
    "infantry_fow", "ui_arrow", "jumbo_cursor", "observer_panel_visibility", nullptr,
};

// One entry of the fog list: the localizer id of its label and the bit mask that belongs to it.
struct FogOptionRow
{
    uint32_t text;
    uint32_t mask;
};
// The row is chosen by OptionSetFor. The first row splits the low eight bits into two groups of
// four, the second splits the low sixteen into two groups of eight. In both, the third option has
// every bit set and the fourth has none, and the labels are the same.
constexpr FogOptionRow kFogOptions[OP::kOptionSets][OP::kOptionCount] = {
    {{9114456, 0x0F}, {9114457, 0xF0}, {9114467, kAllFields}, {9113993, 0}},
    {{9114456, 0xFF}, {9114457, 0xFF00}, {9114467, kAllFields}, {9113993, 0}},
};

// Guards both table getters, so an index outside the table reads as 0. For a mask that is also the
// value of the fourth option, so a mask of 0 alone does not tell the two cases apart.
bool IsInTable(int32_t optionSet, int32_t option)
{
    return optionSet >= 0 && optionSet < OP::kOptionSets && option >= 0 &&
           option < OP::kOptionCount;
}

Dictionary::Key KeyOf(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}

// Borrowed, not owned: whoever sets it must keep the object alive until it is replaced or set to
// null. It is shared by all ObserverPanelServices objects, and each of its callbacks is tested
// before use, so a display may leave some of them empty.
const ViewerFogDisplay* g_viewerFog = nullptr;
}  // namespace

// ObserverPanelServices

int32_t ObserverPanelServices::GetGameType() const
{
    return HUDQueries::GetSetupGameType();
}

bool ObserverPanelServices::HasCampaign() const
{
    return CampaignManager::Instance() != nullptr;
}

bool ObserverPanelServices::IsWatchingReplay() const
{
    return HUDQueries::IsWatchingReplay();
}

int32_t ObserverPanelServices::GetScenarioPlayerCount() const
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a setup the count is 0, which OptionSetFor maps to the first option set.
    return setup != nullptr ? static_cast<int32_t>(setup->GetRecord().playerMax) : 0;
}

// Looks the movie up anew on each call and keeps no pointer, so a panel that has been destroyed
// comes back as null. An id of 0 or less is not looked up.
SFMovie* ObserverPanelServices::FindPlaybackPanel() const
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(OP::kPanelSlot);
    return movies != nullptr && id > 0 ? movies->FindMovie(id) : nullptr;
}

ExtendedWidgets::DropDownBox* ObserverPanelServices::FindFogList() const
{
    // The cast yields null both when there is no movie and when the movie in that slot is not a
    // PlaybackPanel, so one test covers both.
    const auto* panel = dynamic_cast<const PlaybackPanel*>(FindPlaybackPanel());
    return panel != nullptr ? panel->GetFogDropDown() : nullptr;
}

void ObserverPanelServices::SetViewerFogDisplay(const ViewerFogDisplay* display)
{
    g_viewerFog = display;
}

bool ObserverPanelServices::IsFogShown() const
{
    return g_viewerFog != nullptr && g_viewerFog->isShown != nullptr && g_viewerFog->isShown();
}

void ObserverPanelServices::ShowFog(bool shown)
{
    if (g_viewerFog != nullptr && g_viewerFog->show != nullptr)
    {
        g_viewerFog->show(shown);
    }
}

void ObserverPanelServices::SetFogChoice(int32_t optionSet, int32_t option)
{
    if (g_viewerFog != nullptr && g_viewerFog->choose != nullptr)
    {
        g_viewerFog->choose(optionSet, option);
    }
}

void ObserverPanelServices::SetHUDLayersVisible(bool visible)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    if (movies == nullptr)
    {
        return;
    }
    // Layer 6 holds the playback panel with the button that brings the HUD back.
    for (const int32_t layer : {0, 1, 4, 5, 7})
    {
        movies->SetLayerVisible(layer, visible);
    }
}

// Returns the handle that StopEntityArrow needs, or 0 when the entity has no actor. RemoveArrow
// reads 0 as "no arrow", so a failed start needs no clean-up.
uint32_t ObserverPanelServices::StartEntityArrow(const Entity& entity)
{
    ModActor* actor = ModActor::Of(entity);
    return actor != nullptr ? actor->StartAction(GetBindingConstants().objectiveArrow, 1, 0.0f) : 0;
}

void ObserverPanelServices::StopEntityArrow(const World* world, uint32_t entityId, uint32_t handle)
{
    // A unit that died took its actor and the arrow with it.
    const Entity* entity = world != nullptr ? world->GetEntityFromID(entityId) : nullptr;
    if (ModActor* actor = entity != nullptr ? ModActor::Of(*entity) : nullptr)
    {
        actor->StopAction(handle);
    }
}

uint32_t ObserverPanelServices::StartGroundArrow(const Math::Vector3f& position)
{
    ModGameInterface* game = ModGameInterface::Instance();
    if (game == nullptr)
    {
        return 0;
    }
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    // Row 3 of the matrix is the translation, so the arrow stands at the position with no rotation
    // or scaling.
    transform.SetRow(3, position);
    return game->GetTerrainActorQueue().PostStartAction(GetBindingConstants().objectiveArrowTerrain,
                                                        transform, 0, false, nullptr, 0.0f);
}

void ObserverPanelServices::StopGroundArrow(uint32_t handle)
{
    if (ModGameInterface* game = ModGameInterface::Instance())
    {
        game->GetTerrainActorQueue().PostStopAction(handle);
    }
}

// BindingObserverPanel

BindingObserverPanel::BindingObserverPanel(BindingHost* host)
    : BindingObserverPanel(host, std::make_unique<ObserverPanelServices>())
{
}

// Takes ownership of the services, which lets a caller supply its own. They must not be null: the
// methods use m_services without testing it.
BindingObserverPanel::BindingObserverPanel(BindingHost* host,
                                           std::unique_ptr<ObserverPanelServices> services)
    : Binding(host), m_services(std::move(services))
{
}

BindingObserverPanel::~BindingObserverPanel() = default;

// Maps a player count to a row of the option table, one row per two players. 2 and 3 players give
// 0, and 4 gives 4 / 2 - 1 = 1; a result past the table, such as 3 for 8 players, is held at the
// last row. Counts below 2 are caught first because the formula would give -1.
int32_t BindingObserverPanel::OptionSetFor(int32_t playerCount)
{
    if (playerCount < 2)
    {
        return 0;
    }
    const int32_t set = playerCount / 2 - 1;
    return set < kOptionSets ? set : kOptionSets - 1;
}

uint32_t BindingObserverPanel::GetOptionText(int32_t optionSet, int32_t option)
{
    return IsInTable(optionSet, option) ? kFogOptions[optionSet][option].text : 0;
}

uint32_t BindingObserverPanel::GetOptionMask(int32_t optionSet, int32_t option)
{
    return IsInTable(optionSet, option) ? kFogOptions[optionSet][option].mask : 0;
}

// The game type is tested as a set of bits, so any one bit of kFreeForAllTypes is enough.
bool BindingObserverPanel::IsFreeForAll() const
{
    return (static_cast<uint32_t>(m_services->GetGameType()) & kFreeForAllTypes) != 0;
}

// A replay counts even when the context has a local player; outside a replay the panel is only for
// those without one. A campaign rules it out in both cases.
bool BindingObserverPanel::IsActive(const BindingUpdateContext& context)
{
    return !m_services->HasCampaign() &&
           (context.GetLocalPlayer() == nullptr || m_services->IsWatchingReplay());
}

bool BindingObserverPanel::Bind()
{
    FindWidget(KeyOf(kPanelPath), m_panel);
    const bool freeForAll = IsFreeForAll();
    // Hotkeys are added in button order because OnInput reads hotkey i as button i. The null name
    // of the hide-UI button is appended like the others, and in a free-for-all the infantry button
    // is given no key.
    SetHotkey(freeForAll ? nullptr : kHotkeyNames[0]);
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        if (i > 0)
        {
            AppendHotkey(kHotkeyNames[i]);
        }
        // A reference into the array, so that FindButton stores the widget in the member itself.
        SFButton*& button = m_buttons[static_cast<size_t>(i)];
        if (FindButton(KeyOf(kButtonPaths[i]), button))
        {
            button->SetPressDelegate(
                SFWidget::Press_Release,
                fastdelegate::MakeDelegate(this, &BindingObserverPanel::OnButtonReleased));
            button->SetHoverDelegate(
                SFWidget::Hover_RollOver,
                fastdelegate::FastDelegate<void(SFWidget*)>(&PlayRollOverSound));
        }
    }
    if (m_panel != nullptr)
    {
        m_panel->SetVisible(true);
    }

    SFMovie* playback = m_services->FindPlaybackPanel();
    // The panel's own buttons work without the playback panel, so binding still succeeds; only the
    // fog list and the free-for-all handling below are skipped.
    if (playback == nullptr)
    {
        return true;
    }
    m_fogList = m_services->FindFogList();
    if (m_fogList != nullptr)
    {
        m_fogList->SetSelectHandler(
            fastdelegate::MakeDelegate(this, &BindingObserverPanel::OnFogOptionChanged));
    }
    // A free-for-all offers no fog choice here: the button and the list are hidden, and fog that
    // is already showing is switched off. OnInput ignores the fog key for the same reason.
    if (freeForAll)
    {
        if (SFButton* infantry = m_buttons[kInfantryFog])
        {
            infantry->SetVisible(false);
        }
        if (m_fogList != nullptr)
        {
            m_fogList->Hide();
        }
        if (m_services->IsFogShown())
        {
            m_services->ShowFog(false);
        }
    }
    playback->SetVisible(true);
    return true;
}

void BindingObserverPanel::Unbind()
{
    Binding::Unbind();
    // A panel destroyed while bound took its widgets with it: they are forgotten, not touched.
    SFMovieManager* movies = SFMovieManager::Instance();
    // The movie is looked up by id to learn whether the widgets still exist. Only then are they
    // released; in either case the pointers are cleared afterwards.
    const bool live = movies != nullptr && GetMovieId() > 0 && movies->FindMovie(GetMovieId());
    if (live)
    {
        ReleaseWidget(m_panel);
        for (SFButton*& button : m_buttons)
        {
            ReleaseWidget(button);
        }
    }
    m_panel = nullptr;
    m_buttons.fill(nullptr);
    // The list goes with its panel: only a list that is still there loses the handler.
    if (m_fogList != nullptr && m_fogList == m_services->FindFogList())
    {
        m_fogList->SetSelectHandler({});
    }
    m_fogList = nullptr;
}

void BindingObserverPanel::Update(const BindingUpdateContext& context)
{
    // Refreshed before the early return, so it stays current even while there is no playback
    // panel.
    m_world = context.GetWorld();
    if (m_services->FindPlaybackPanel() == nullptr)
    {
        return;
    }
    // Runs once, in the first update that finds the playback panel, because the option set depends
    // on the scenario's player count. The labels are added in option order, so that an item's
    // index in the list is the option number.
    if (!m_listFilled)
    {
        m_optionSet = OptionSetFor(m_services->GetScenarioPlayerCount());
        if (ExtendedWidgets::DropDownBox* list = m_services->FindFogList())
        {
            list->Clear();
            for (int32_t option = 0; option < kOptionCount; ++option)
            {
                const LocString text = Localizer::GetString(GetOptionText(m_optionSet, option));
                list->AddItem(text.GetText().c_str(), false);
            }
            // Item 2 is the option whose mask has every bit set.
            list->SelectItem(2);
        }
        m_services->SetFogChoice(m_optionSet, m_fogOption);
        m_listFilled = true;
    }
    // The removal waits for an update because stopping an arrow on a unit needs the world to find
    // the entity.
    if (m_removeArrowRequested)
    {
        RemoveArrow(m_world);
        m_removeArrowRequested = false;
    }
}

void BindingObserverPanel::OnButtonReleased(SFWidget* widget, const char* argument)
{
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        if (widget != nullptr && widget == m_buttons[static_cast<size_t>(i)])
        {
            // Targeting is cancelled now, at the release, while the press itself is carried out
            // later. The targeting that an arrow press starts in OnWidgetPressed is therefore not
            // undone by this cancel.
            if (IsMovieEvent(widget, argument) && GetHost() != nullptr)
            {
                GetHost()->CancelTargeting();
                GetHost()->QueueWidgetPress(this, i);
            }
            return;
        }
    }
}

// The item passed in is not used: OnWidgetPressed reads the selection from the list when the
// queued press is handled.
void BindingObserverPanel::OnFogOptionChanged(ExtendedWidgets::DropDownBox* /*list*/,
                                              int32_t /*item*/)
{
    if (GetHost() != nullptr)
    {
        GetHost()->QueueWidgetPress(this, kFogList);
    }
}

// The one place where the fog option changes, so the stored option, the fog's visibility and the
// display's choice stay in step. Options below kNoFogOption show the fog; kNoFogOption itself
// turns it off.
void BindingObserverPanel::SelectFogOption(int32_t option)
{
    m_fogOption = option;
    m_services->ShowFog(m_fogOption < kNoFogOption);
    m_services->SetFogChoice(m_optionSet, m_fogOption);
}

void BindingObserverPanel::OnWidgetPressed(const BindingUpdateContext& context, int32_t argument)
{
    PlayHUDSound(HUDSounds::kButtonClick);
    switch (argument)
    {
        case kInfantryFog:
            m_infantryFog = !m_infantryFog;
            break;
        case kArrow:
            if (BindingHost* host = GetHost())
            {
                host->SetTargetingBinding(this);
            }
            break;
        case kCursor:
            m_jumboCursor = !m_jumboCursor;
            break;
        case kHideUI:
            m_uiVisible = !m_uiVisible;
            m_services->SetHUDLayersVisible(m_uiVisible);
            break;
        case kMinimize:
        {
            // The hide-UI button is visible exactly while the panel is minimized, the opposite of
            // the panel and the playback controls. When m_minimized turns true, the button appears
            // and the other two disappear.
            m_minimized = !m_minimized;
            if (SFButton* hide = m_buttons[kHideUI])
            {
                hide->SetVisible(m_minimized);
            }
            if (m_panel != nullptr)
            {
                m_panel->SetVisible(!m_minimized);
            }
            SFMovie* playback = m_services->FindPlaybackPanel();
            if (SFWidget* controls =
                    playback != nullptr ? playback->FindWidget(kPlaybackControlsPath) : nullptr)
            {
                controls->SetVisible(!m_minimized);
            }
            break;
        }
        case kFogList:
        {
            // An answer outside the list keeps the option.
            ExtendedWidgets::DropDownBox* list = m_services->FindFogList();
            // With no list the item is -1, which fails the range test below just as a list without
            // a selection would if it answered with a negative index.
            const int32_t item = list != nullptr ? list->GetSelectedItem() : -1;
            if (item >= 0 && item < kOptionCount)
            {
                SelectFogOption(item);
            }
            break;
        }
        default:
            break;
    }
    (void)context;
}

// Returns true when the key was used. Button hotkeys are only queued, while the fog key is applied
// at once. The fog key is tested in each pass after that pass's button, so if it shares a
// combination, the infantry button wins over it and it wins over the later buttons.
bool BindingObserverPanel::OnInput(const Plat::InputEvent* event)
{
    if (m_panel == nullptr || event == nullptr)
    {
        return false;
    }
    const ModInputBinder* binder = GetHost() != nullptr ? GetHost()->GetInputBinder() : nullptr;
    const std::vector<BindingHotkey>& hotkeys = GetHotkeys();
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        const size_t index = static_cast<size_t>(i);
        if (index < hotkeys.size() && hotkeys[index].IsSet() &&
            Plat::Input::IsComboKeyPressed(hotkeys[index].combo, *event))
        {
            GetHost()->QueueWidgetPress(this, i);
            return true;
        }
        ModInputBinder::KeyBinding fogKey;
        if (binder != nullptr && binder->FindKey(kFogOptionsKey, fogKey) && fogKey.IsBound() &&
            Plat::Input::IsComboKeyPressed(fogKey.combo, *event))
        {
            // In a free-for-all the key is still consumed, but nothing changes.
            if (!IsFreeForAll())
            {
                // Steps through the options and wraps round: with four options, 2 leads to 3 and 3
                // back to 0. The list is moved to the same item so that it shows the option in
                // force.
                const int32_t next = (m_fogOption + 1) % kOptionCount;
                if (ExtendedWidgets::DropDownBox* list = m_services->FindFogList())
                {
                    list->SelectItem(next);
                }
                SelectFogOption(next);
            }
            return true;
        }
    }
    return false;
}

void BindingObserverPanel::UpdateTargetCursor(const BindingUpdateContext& /*context*/)
{
    SetCursorKey(GetBindingConstants().Find("ablty"));
}

// Marks the picked target and returns true when targeting is finished. The old arrow is removed
// first, so there is at most one at a time; it is gone even when false is returned.
bool BindingObserverPanel::OnTargetPicked(const BindingUpdateContext& context,
                                          const BindingPick* pick, uint32_t entityId,
                                          uint8_t /*hitFlag*/, uint8_t /*queueHeld*/)
{
    const World* world = context.GetWorld();
    RemoveArrow(world);
    const Entity* picked = world != nullptr && entityId != 0 && entityId != Entity::InvalidID
                               ? world->GetEntityFromID(entityId)
                               : nullptr;
    if (picked != nullptr && picked->HasEntityFlag(kMarkableFlags))
    {
        const Entity* marked = picked;
        const Squad* squad = picked->GetSquadID() != Squad::InvalidID
                                 ? world->GetSquadFromID(picked->GetSquadID())
                                 : nullptr;
        if (squad != nullptr)
        {
            // For a squad the arrow goes to the member that FindFirstSpawnedEntity returns, which
            // need not be the one clicked. Clicking the third soldier can mark the first.
            marked = FindFirstSpawnedEntity(*world, squad->GetMemberIDs());
            if (marked == nullptr)
            {
                return false;  // nothing of the squad can carry it: keep targeting
            }
        }
        m_arrowHandle = m_services->StartEntityArrow(*marked);
        m_arrowEntity = marked->GetID();
        return true;
    }
    m_arrowHandle =
        m_services->StartGroundArrow(pick != nullptr ? pick->position : Math::Vector3f{});
    // 0 records that the arrow stands on the ground, which is how RemoveArrow knows which queue or
    // actor to stop it through.
    m_arrowEntity = 0;
    return true;
}

// Can be called at any time: a handle of 0 means there is nothing to remove. Otherwise
// m_arrowEntity decides the kind of arrow, and both fields are cleared so that the same handle is
// not stopped twice.
void BindingObserverPanel::RemoveArrow(const World* world)
{
    if (m_arrowHandle == 0)
    {
        return;
    }
    if (m_arrowEntity != 0)
    {
        m_services->StopEntityArrow(world, m_arrowEntity, m_arrowHandle);
    }
    else
    {
        m_services->StopGroundArrow(m_arrowHandle);
    }
    m_arrowHandle = 0;
    m_arrowEntity = 0;
}
