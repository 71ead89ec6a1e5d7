/*
 * Runs the War Room's squad equipment window: a grid of inventory cells by item type, the selected
 * squad's slots, a trash clip and a 3D model that can be turned. Mouse events on items become a
 * Target taken from the clip path, and Act decides from the target and the carry state whether to
 * pick up, move, equip, remove or destroy. Requests go out through CampaignNetwork, and a change
 * is drawn only when the answer is Applied. Records are copies of the campaign state, rewritten by
 * RefreshGrid and RefreshSlots; a carried item stays where it was until it is put down.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/bridgecursor.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/paperdollview.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/game/src/gameobj/precache/precachecollection.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"

namespace
{
// Taken from the row widget so that a cell index splits the same way here and there: the line is
// index / kCellsPerRow and the column index % kCellsPerRow.
constexpr int32_t kCellsPerRow = FEHelpers::InventoryRow::kSlotsPerLine;
constexpr int32_t kMaxRows = FEHelpers::InventoryRow::kMaxLines;
constexpr const char* kSquadInfo = "/squad_info/";
constexpr const char* kTrash = "/trash_mc";
// The order matters, since the clips are picked by number: 0 and 1 play the verdict of a
// throw-away (allowed, refused), 2 and 3 open while an item is held over the trash (allowed,
// refused).
constexpr std::array<const char*, 4> kTrashClips = {
    "/trash_mc/message_valid_mc", "/trash_mc/message_invalid_mc", "/trash_mc/over_valid_mc",
    "/trash_mc/over_invalid_mc"};
constexpr const char* kWindowCamera = "ui\\movies\\war_room\\squadwindow";

// Null when there is no application or its front end is of another type. Callers test for that and
// go on without it.
ScaleformFrontEnd* TheFrontEnd()
{
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

void PlaySound(const char* name)
{
    PlayNamedFrontEndSound(name);
}

const Wargear* WargearOf(const WargearItemEntry& item)
{
    return item.m_PBG != nullptr ? QueryOfGroupType<Wargear>(item.m_PBG) : nullptr;
}

// A whole number that fills the text; false for anything else.
bool ParseIndex(std::string_view text, int32_t& out)
{
    if (text.empty())
    {
        return false;
    }
    const char* end = text.data() + text.size();
    // The end check rejects trailing characters: "12" gives 12, while "12b" stops at the b and
    // fails. A number too big for int32_t fails through the error code. A minus sign is accepted,
    // so the caller has to check the range.
    const auto [next, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && next == end;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr cuts the count to the text's length, so a text shorter than the prefix just compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::u16string ToWide(const LocString& text)
{
    return std::u16string(text.GetText());
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

WarRoomInventory::WarRoomInventory() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomInventory::WarRoomInventory(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomInventory::~WarRoomInventory()
{
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    // The front end was given a delegate bound to this object in SetUpView. It is taken back
    // before the members go, or a later call through it would reach a destroyed panel.
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
    if (m_paperdoll != nullptr)
    {
        m_paperdoll->Release(m_view3d);
    }
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomInventory* WarRoomInventory::Find()
{
    return dynamic_cast<WarRoomInventory*>(FindPanelMovie(kPanelSlot));
}

// Builds one slot record from the clip at path and its child clips. Grid cells are not made here:
// Cell fills their records from the row's own widgets.
void WarRoomInventory::MakeRecord(ItemRecord& record, const std::string& path)
{
    record.button = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path.c_str())));
    BindItemButton(record.button);
    auto child = [&](const char* suffix)
    { return AddBoundWidget(new SFWidget(this, (path + suffix).c_str())); };
    record.newMarker = child("/new_mc");
    record.cannotEquip = child("/cannot_equip_mc");
    record.locked = child("/locked");
    record.locked->SetVisible(false);
    record.ping = child("/ping");
    record.ping->SetVisible(false);
    record.count =
        static_cast<SFText*>(AddBoundWidget(new SFText(this, (path + "/count_txt").c_str())));
}

// Slots and grid cells share these handlers, so a handler learns which item it was called for only
// from the widget's clip path.
void WarRoomInventory::BindItemButton(SFButton* button)
{
    button->SetPressDelegate(SFWidget::Press_Press,
                             fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemPress));
    button->SetPressDelegate(SFWidget::Press_Release,
                             fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemRelease));
    button->SetPressDelegate(
        SFWidget::Press_ReleaseOutside,
        fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemReleaseOutside));
    button->SetPressDelegate(SFWidget::Press_DragOut,
                             fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemDragOut));
    button->SetHoverDelegate(SFWidget::Hover_RollOver,
                             fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemRollOver));
    button->SetHoverDelegate(SFWidget::Hover_RollOut,
                             fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemRollOut));
}

void WarRoomInventory::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    m_paperdoll = std::make_unique<PaperdollView>(kRenderTexture);
    for (int32_t type = 0; type < kTypeCount; ++type)
    {
        const char* row = FEHelpers::WarRoom::kWarRoomInventoryRows[type];
        // A type without a row name gets no row, and one without a header name no header. Their
        // pointers stay null, which is why RefreshGrid and LayOut test them.
        if (row[0] != '\0')
        {
            m_rows[type] = std::make_unique<FEHelpers::InventoryRow>(this, row);
        }
        if (kHeaders[type] != nullptr)
        {
            m_headers[type] = AddBoundWidget(new SFWidget(
                this,
                (std::string(FEHelpers::InventoryRow::kContent) + "/" + kHeaders[type]).c_str()));
        }
    }
    // One pair fewer than there are slots: the last slot, the second weapon, has no clips and is
    // drawn through the pair before it (see RefreshSlots). Each pair has one record for an
    // ordinary item and one for a default item.
    for (int32_t slot = 0; slot < kSlotCount - 1; ++slot)
    {
        const std::string name = kSlotClips[slot];
        SlotRecords& records = m_slots[slot];
        MakeRecord(records.slot, kSquadInfo + name);
        MakeRecord(records.defaults, std::string(kSquadInfo) + "default_" + name);
        records.slot.type = kNoType;
        records.defaults.type = kNoType;
        records.socket = AddBoundWidget(
            new SFWidget(this, (std::string(kSquadInfo) + "socket_" + name).c_str()));
    }
    m_trash = AddBoundWidget(new SFWidget(this, kTrash));
    // The trash shares the press and release handlers of the items but gets no drag-out, because
    // nothing can be picked up from it. Act turns a click on it with an item in hand into
    // ThrowAway.
    m_trash->SetPressDelegate(SFWidget::Press_Press,
                              fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemPress));
    m_trash->SetPressDelegate(SFWidget::Press_Release,
                              fastdelegate::MakeDelegate(this, &WarRoomInventory::OnItemRelease));
    m_trash->SetHoverDelegate(SFWidget::Hover_RollOver,
                              fastdelegate::MakeDelegate(this, &WarRoomInventory::OnTrashRollOver));
    m_trash->SetHoverDelegate(SFWidget::Hover_RollOut,
                              fastdelegate::MakeDelegate(this, &WarRoomInventory::OnTrashRollOut));
    for (size_t i = 0; i < kTrashClips.size(); ++i)
    {
        m_trashClips[i] = AddBoundWidget(new SFWidget(this, kTrashClips[i]));
        m_trashClips[i]->SetFrameLabel("closed", false);
    }
    m_trashText = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/trash_mc/txt")));
    m_view3d = static_cast<SFRenderTarget*>(AddBoundWidget(new SFRenderTarget(this, "/bg3d")));
    m_catchAll = AddBoundWidget(new SFWidget(this, "/squad_catch_all_mc"));
    m_catchAll->SetPressDelegate(
        SFWidget::Press_Press,
        fastdelegate::MakeDelegate(this, &WarRoomInventory::OnCatchAllPress));
    m_catchAll->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomInventory::OnCatchAllRelease));
    // The same handler serves a release outside the area, so turning the model also ends when the
    // button comes up over another clip.
    m_catchAll->SetPressDelegate(
        SFWidget::Press_ReleaseOutside,
        fastdelegate::MakeDelegate(this, &WarRoomInventory::OnCatchAllRelease));
    m_commanderText =
        static_cast<SFText*>(AddBoundWidget(new SFText(this, "/squad_info/commander_txt")));
    AddBoundWidget(new SFWidget(this, "/squad_info/header_bg"));
    m_closeButton = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/close_btn")));
    CreateLevellingWidgets();
}

// ---------------------------------------------------------------------------------------------
// Campaign access

CampaignSquad* WarRoomInventory::SelectedSquad() const
{
    // Looked up at each use and not kept, so no stale pointer survives a change of campaign.
    // Callers rely on null for index -1, which SelectSquad stores when nothing is selected.
    CampaignState* state = CampaignManager::CurrentState();
    return state != nullptr ? state->GetSquad(m_selectedSquad) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Movie hooks

void WarRoomInventory::OnUpdate(float dt)
{
    if (m_paperdoll != nullptr)
    {
        m_paperdoll->Update(dt);
    }
}

// Claims the front end's 3D view for this window and shows the paperdoll in the render target. It
// runs on showing while m_viewSetUp is false, so a view that was released is set up again. Without
// a front end the paperdoll gets a null scene and a size of its own.
void WarRoomInventory::SetUpView()
{
    ScaleformFrontEnd* frontEnd = TheFrontEnd();
    if (frontEnd != nullptr)
    {
        frontEnd->SetActiveOwner(
            kActiveOwner, fastdelegate::MakeDelegate(this, &WarRoomInventory::OnViewReleased));
    }
    int32_t width = 1;
    int32_t height = 1;
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (view)
    {
        GFxViewport viewport;
        view->GetViewport(&viewport);
        // The buffer spans all monitors, so it is divided by their count to get one screen: 5760
        // by 1080 on three monitors side by side gives 1920 by 1080. The inner max guards against
        // dividing by 0, the outer one keeps the size at 1 or more.
        width = std::max(1, viewport.bufferWidth / std::max(1, GetHorizontalMonitorCount()));
        height = std::max(1, viewport.bufferHeight / std::max(1, GetVerticalMonitorCount()));
    }
    FrontEndVis* vis = frontEnd != nullptr ? frontEnd->GetVis() : nullptr;
    if (vis != nullptr)
    {
        vis->Setup(width, height);
        if (FrontEndScene* pip = vis->GetScene(FrontEndVis::kPIPSlot))
        {
            pip->active = true;
        }
    }
    m_paperdoll->ShowIn(*m_view3d, vis, width, height);
    m_viewSetUp = true;
}

// Reached through the delegate given in SetUpView. Clearing m_viewSetUp makes the next showing
// claim the view again.
void WarRoomInventory::OnViewReleased(int32_t /*newOwner*/)
{
    m_paperdoll->Release(m_view3d);
    m_viewSetUp = false;
}

void WarRoomInventory::OnVisibilityChanged()
{
    // Runs for showing and hiding alike, so an item in hand does not outlast the window. Nothing
    // is lost, as a carried item has not left its cell or slot.
    DropCarriedItem();
    if (!IsVisible())
    {
        ClearTraitMessages();
        m_rotating = false;
        ScaleformFrontEnd* frontEnd = TheFrontEnd();
        if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
        {
            frontEnd->ClearActiveOwner(kActiveOwner);
        }
        return;
    }
    if (!m_viewSetUp)
    {
        SetUpView();
    }
    CampaignState* state = CampaignManager::CurrentState();
    RefreshStats();
    RefreshAbilities(true);
    m_paperdoll->Reset();
    m_rotation = 0.0f;
    if (state != nullptr && state->GetCurrentPlanet() != nullptr)
    {
        m_paperdoll->LoadCamera(Dictionary::Instance().GetKey(kStagePage), kWindowCamera);
    }
    // SelectSquad returns at once for the squad already selected, so the index is set to -1 first
    // to force a full rebuild. With squad 2 selected, SelectSquad(2) then runs in full; with none
    // selected, max(-1, 0) picks squad 0.
    const int32_t previous = std::max(m_selectedSquad, 0);
    m_selectedSquad = -1;
    SelectSquad(previous);
    if (state != nullptr)
    {
        state->RunOnTraitUnlock();
    }
    const CampaignDescription* description =
        state != nullptr ? state->GetCampaignRecord() : nullptr;
    // Has to be settled before LayOut, which gives a hidden header no height and so moves the rows
    // below it up.
    if (SFWidget* header = m_headers[kExpendableType])
    {
        header->SetVisible(description != nullptr && description->AreExpendablesEnabled());
    }
    // The grid goes first: it fetches the row clips that the lists need, and LayOut then stacks as
    // many lines as the rows report.
    RefreshGrid();
    LayOut();
    if (description != nullptr)
    {
        m_trashText->SetText(description->GetInventoryTrashText().GetText().data(), true);
        m_commanderText->SetText(
            description->GetInventoryCommanderItemCategoryText().GetText().data(), true);
    }
    m_respecButton->SetVisible(state != nullptr && state->TestFlag(kRespecFlag));
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->Refresh();
    }
}

bool WarRoomInventory::OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag)
{
    const bool right = static_cast<int32_t>(event.key) == kRightButton;
    // A right press with an item in hand puts it back. The matching release is swallowed too: the
    // hand is empty by then, so OnRightRelease would take it as a fresh click and equip or remove
    // whatever lies under the pointer.
    if (right && event.type == Plat::InputEvent_KeyPress && m_carry != Carry_None)
    {
        DropCarriedItem();
        RefreshSquadList();
        // The pointer may be over the trash with a hover clip open, and the item that clip spoke
        // for is no longer in hand.
        m_trashClips[2]->SetFrameLabel("closed", false);
        m_trashClips[3]->SetFrameLabel("closed", false);
        m_swallowRightRelease = true;
        return true;
    }
    if (right && event.type == Plat::InputEvent_KeyRelease && m_swallowRightRelease)
    {
        m_swallowRightRelease = false;
        return true;
    }
    // Over this movie the right button is consumed on press as well, but only the release acts.
    if (right && hitThisMovie)
    {
        if (event.type == Plat::InputEvent_KeyRelease)
        {
            OnRightRelease(HitTestTargets());
        }
        return true;
    }
    if (static_cast<int32_t>(event.key) == kStopRotationKey &&
        event.type == Plat::InputEvent_KeyPress)
    {
        m_rotating = false;
    }
    if (event.type == Plat::InputEvent_MouseMove && m_rotating)
    {
        // Moving right lowers the angle, six units for each unit of mouse travel: a dx of 5 takes
        // m_rotation from 0 to -30. The sum is kept so the next move goes on from there.
        m_rotation -= 6.0f * event.dx;
        m_paperdoll->SetRotation(m_rotation);
        return true;
    }
    return SFMovie::OnInputEvent(event, hitThisMovie, flag);
}

void WarRoomInventory::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                      int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitWarRoomPanelCentred(width, height, scale, left, top, movieWidth, movieHeight);
    // left is filled in by the fit above, so the movie can be told the offset only afterwards.
    SFCallInvoke(this, "Receive_SetXOffset", {GFxValue::MakeNumber(left)});
}

// ---------------------------------------------------------------------------------------------
// Squads

void WarRoomInventory::SelectSquad(int32_t index)
{
    // This also ends a call back from the squad tabs after SetSelectedSquad below. To refresh the
    // same squad in full, reset m_selectedSquad first, as OnVisibilityChanged does.
    if (index == m_selectedSquad)
    {
        return;
    }
    // Dropped before the index changes, because an item taken from a slot belongs to the old
    // squad, and the equippable flags were worked out for that squad.
    DropCarriedItem();
    CampaignState* state = CampaignManager::CurrentState();
    // An index without a squad is stored as -1, so there is a single value for nothing selected.
    m_selectedSquad = state != nullptr && state->GetSquad(index) != nullptr ? index : -1;
    ClearTraitMessages();
    if (CampaignSquad* squad = SelectedSquad())
    {
        RememberAnnouncedTraits(*squad);
        const CampaignDescription* description = state->GetCampaignRecord();
        // Owner 1 takes chapter name 0 and any other owner chapter name 1; a null name falls back
        // to the default scheme. state needs no test here, as SelectedSquad has just found a squad
        // in it.
        const char* scheme = description != nullptr
                                 ? description->GetPlayerChapterName(squad->GetOwner() == 1 ? 0 : 1)
                                 : nullptr;
        m_paperdoll->SetColourScheme(scheme != nullptr ? scheme : PaperdollView::kDefaultScheme);
        RebuildModel(nullptr);
        RefreshStats();
        RefreshAbilities(true);
        m_rotation = 0.0f;
        m_paperdoll->SetRotation(0.0f);
    }
    SFCallInvoke(this, "Squads_SetActiveSquadIndex", {GFxValue::MakeNumber(m_selectedSquad)});
    ClearHighlights();
    // Redrawn even when no squad was found, as each cell's equippable flag depends on the
    // selection.
    RefreshGrid();
    RefreshSquadList();
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->SetSelectedSquad(m_selectedSquad);
    }
}

void WarRoomInventory::ClearRows()
{
    SFCallInvoke(this, "Squads_Reset", {});
}

void WarRoomInventory::OnCampaignFlagChanged(uint32_t mask, bool /*on*/)
{
    // Points are redrawn only while the window shows, because each showing refreshes the stats
    // anyway.
    if ((mask & kPointsFlag) != 0 && IsVisible())
    {
        RefreshStats();
    }
    if ((mask & kRespecFlag) != 0)
    {
        CampaignState* state = CampaignManager::CurrentState();
        // The button follows the flag as the state holds it, not the argument, so the notice has
        // to come after the state was changed.
        m_respecButton->SetVisible(state != nullptr && state->TestFlag(kRespecFlag));
    }
}

void WarRoomInventory::PrecacheResources()
{
    PrecacheWarRoomInventory();
}

// Loads ahead the models and wargear of the campaign's squads, then the models the campaign tuning
// lists, and returns how many the loader found. Without a campaign state the squad loop is
// skipped. There is no early return, so the two log marks stay paired.
size_t PrecacheWarRoomInventory()
{
    GameApp* app = GameApp::Instance();
    if (app != nullptr)
    {
        app->AddFileLogComment("[BRIDGE_INV_PRECACHE_BEGIN]");
    }
    PrecacheCollection::WargearLoader loader;
    const CampaignState* state = CampaignManager::CurrentState();
    for (int32_t index = 0; state != nullptr && index < state->GetSquadCount(); ++index)
    {
        const CampaignSquad* squad = state->GetSquad(index);
        if (squad == nullptr || squad->IsSkippedByDeployment())
        {
            continue;
        }
        const PropertyBagGroup* blueprint = squad->GetEffectiveBlueprint();
        const SquadLoadoutExtInfo* loadout =
            blueprint != nullptr ? Query<SquadLoadoutExtInfo>(*blueprint) : nullptr;
        // The null test sits in the loop condition so that a squad without a loadout skips its
        // units but still has its slot items loaded further down.
        for (size_t i = 0; loadout != nullptr && i < loadout->GetUnitCount(); ++i)
        {
            const PropertyBagGroup* unit = loadout->GetUnitEBP(i);
            const EntityExtInfo* info = QueryEntityExtInfoOrNull(unit);
            if (info == nullptr)
            {
                continue;
            }
            // The unit's model with its attachments, and the wargear the squad gives it.
            loader.LoadAnimatorBlueprint(info->artName);
            std::vector<dca::Key> attachments;
            GetUnitAttachments(*info, u"", -1, attachments);
            for (const dca::Key attachment : attachments)
            {
                if (attachment.IsValid())
                {
                    loader.LoadAnimatorBlueprint(dca::GetString(attachment));
                }
            }
            std::vector<const PropertyBagGroup*> wargear;
            squad->GetEntityWargear(unit, wargear);
            for (const PropertyBagGroup* piece : wargear)
            {
                if (const Wargear* bag =
                        piece != nullptr ? QueryOfGroupType<Wargear>(piece) : nullptr)
                {
                    bag->Precache(squad->GetLevel(), u"", loader);
                }
            }
        }
        // Goes up to kSlotCount, one more than the drawn pairs, so the second weapon is loaded
        // too.
        for (int32_t slot = 0; slot < WarRoomInventory::kSlotCount; ++slot)
        {
            const WargearItemEntry* item = squad->GetSlotItem(slot);
            if (const Wargear* bag = item != nullptr ? WargearOf(*item) : nullptr)
            {
                bag->Precache(squad->GetLevel(), u"", loader);
            }
        }
    }
    // The campaign tuning's front-end models.
    if (const ModTuning::CampaignData* tuning = GetCampaignTuningBag())
    {
        for (const dca::Key model : tuning->precacheAnimatorList)
        {
            const char* text = model.IsValid() ? dca::GetString(model) : nullptr;
            // An invalid key or one without text becomes an empty name and is skipped; otherwise
            // the loader would be asked for the bare folder.
            const std::string name = text != nullptr ? text : "";
            if (!name.empty())
            {
                loader.LoadAnimatorBlueprint("data:art/ui/models/" + name);
            }
        }
    }
    if (app != nullptr)
    {
        app->AddFileLogComment("[BRIDGE_INV_PRECACHE_END]");
    }
    return loader.GetFoundCount();
}

void WarRoomInventory::RefreshSquadList()
{
    // The movie's list is emptied and sent again whole: each squad, then its wargear, and the
    // active index last, once the squads it points at exist.
    SFCallInvoke(this, "Squads_Reset", {});
    CampaignState* state = CampaignManager::CurrentState();
    for (int32_t index = 0; state != nullptr && index < state->GetSquadCount(); ++index)
    {
        const CampaignSquad* squad = state->GetSquad(index);
        const PropertyBagGroup* blueprint =
            squad != nullptr ? squad->GetEffectiveBlueprint() : nullptr;
        const SquadUIExtInfo* ui = GetSquadUIExtInfoOrNull(blueprint);
        // blueprint is dereferenced below with no test of its own, so this check has to stop a
        // squad without a blueprint as well as one without UI data.
        if (ui == nullptr)
        {
            continue;
        }
        const std::u16string name = ToWide(ui->ui.screenName);
        const std::string file = blueprint->GetFilename();
        SFCallInvoke(
            this, "Squads_AddSquad",
            {GFxValue::MakeStringW(name.c_str()), GFxValue::MakeString(file.c_str()), GFxValue()});
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            const WargearItemEntry* item = squad->GetSlotItem(slot);
            const Wargear* wargear = item != nullptr ? WargearOf(*item) : nullptr;
            if (wargear == nullptr)
            {
                continue;
            }
            const int32_t count = wargear->GetSlotItemChange();
            // The values carry no names, only positions, so their order must match what the movie
            // expects. The wargear's slot goes out one lower (1 is sent as 0), and a count of 0 or
            // less is sent as -1.
            std::vector<GFxStoredValue> values = {
                GFxStoredValue::Number(index),
                GFxStoredValue::Number(slot),
                GFxStoredValue::StringW(wargear->name.GetText()),
                GFxStoredValue::Number(wargear->kind),
                GFxStoredValue::Number(wargear->slot - 1),
                GFxStoredValue::StringW(wargear->levelRequirementText.GetText()),
                GFxStoredValue::StringW(wargear->basicStatistics.GetText()),
                GFxStoredValue::StringW(wargear->bonusStatistics.GetText()),
                GFxStoredValue::StringW(wargear->negativeStatistics.GetText()),
                GFxStoredValue::StringW(wargear->requirementsText.GetText()),
                GFxStoredValue::String(wargear->iconPath),
                GFxStoredValue::Number(wargear->quality),
                GFxStoredValue::Number(count > 0 ? count : -1),
                GFxStoredValue::Number(item->m_New ? 1 : 0),
                GFxStoredValue::Number(item->m_Default ? 1 : 0)};
            FEHelpers::SendValues(this, "Squads_AddWargear", values);
        }
    }
    SFCallInvoke(this, "Squads_SetActiveSquadIndex", {GFxValue::MakeNumber(m_selectedSquad)});
}

// Redraws the model in the selected squad's present gear. equipped is the piece just put on, whose
// effect is played after the rebuild so that it lands on the new model; null, as after a removal
// or a change of squad, plays none.
void WarRoomInventory::RebuildModel(const PropertyBagGroup* equipped)
{
    const CampaignSquad* squad = SelectedSquad();
    if (squad == nullptr)
    {
        m_paperdoll->Reset();
        return;
    }
    m_paperdoll->Rebuild(*squad);
    if (const Wargear* wargear =
            equipped != nullptr ? QueryOfGroupType<Wargear>(equipped) : nullptr)
    {
        m_paperdoll->PlayEquipEffect(*wargear);
    }
}

// ---------------------------------------------------------------------------------------------
// Grid and slots

WarRoomInventory::ItemRecord* WarRoomInventory::Cell(int32_t type, int32_t cell)
{
    // Returns a cell's record, tying it to its clips on first use. A type without a row, or a cell
    // outside kMaxRows * kCellsPerRow, gives null, and that limit also bounds the vector.
    if (type < 0 || type >= kTypeCount || m_rows[type] == nullptr || cell < 0 ||
        cell >= kMaxRows * kCellsPerRow)
    {
        return nullptr;
    }
    std::vector<ItemRecord>& cells = m_cells[type];
    if (static_cast<int32_t>(cells.size()) <= cell)
    {
        // Growing the vector can move this type's records, so a pointer from an earlier call must
        // not be kept across a call for a higher cell.
        cells.resize(static_cast<size_t>(cell) + 1);
    }
    ItemRecord& record = cells[static_cast<size_t>(cell)];
    // A null button marks a record not yet tied to its clips. This happens once, so later
    // refreshes do not bind the handlers again. If the row has no such slot the record stays
    // without a button, and RecordOf and HitTestTargets pass over it.
    if (record.button == nullptr)
    {
        FEHelpers::InventoryRow::Slot* slot = m_rows[type]->GetSlot(cell);
        if (slot == nullptr)
        {
            return nullptr;
        }
        record.button = slot->button;
        record.newMarker = slot->newMarker;
        record.cannotEquip = slot->cannotEquip;
        record.count = slot->count;
        record.locked = slot->locked;
        record.ping = slot->ping;
        record.column = cell % kCellsPerRow;
        record.locked->SetVisible(false);
        BindItemButton(record.button);
    }
    return &record;
}

size_t WarRoomInventory::GetRowClipCount(int32_t type) const
{
    return type >= 0 && type < kTypeCount && m_rows[type] != nullptr ? m_rows[type]->GetLineCount()
                                                                     : 0;
}

// Copies an entry into a record and brings its clips into line. The caller must set
// record.equippable first, as the cannot-equip mark is worked out from it. A null item, or one
// without wargear, leaves the record empty with type kNoType.
void WarRoomInventory::ShowItem(ItemRecord& record, const WargearItemEntry* item, int32_t type)
{
    const Wargear* wargear = item != nullptr ? WargearOf(*item) : nullptr;
    record.empty = wargear == nullptr;
    record.item = wargear != nullptr ? *item : WargearItemEntry{};
    record.type = wargear != nullptr ? type : kNoType;
    record.isNew = wargear != nullptr && item->m_New;
    const std::string icon = wargear != nullptr ? wargear->iconPath : std::string();
    if (record.button != nullptr)
    {
        record.button->SetVisible(true);
        record.button->SetAlpha(1.0f);
        // Loaded only when it differs from the icon shown, so a refresh does not reload the
        // picture of every unchanged cell.
        if (icon != record.icon)
        {
            record.icon = icon;
            SFCallLoadMovie(icon.c_str(), record.button->GetClipPath(), record.button);
        }
        // Restores the highlight of the record being carried, so a refresh during a drag does not
        // lose it.
        record.button->SetToggledOn(record.highlighted);
    }
    if (record.newMarker != nullptr)
    {
        record.newMarker->SetVisible(record.isNew);
    }
    if (record.cannotEquip != nullptr)
    {
        record.cannotEquip->SetVisible(!record.empty && !record.equippable &&
                                       record.type != kExpendableType);
    }
    if (record.count != nullptr)
    {
        const int32_t count = wargear != nullptr ? wargear->GetSlotItemChange() : 0;
        const std::string digits = count > 0 ? std::to_string(count) : std::string();
        const std::u16string text(digits.begin(), digits.end());
        record.count->SetText(text.c_str());
    }
}

void WarRoomInventory::RefreshGrid()
{
    CampaignState* state = CampaignManager::CurrentState();
    for (int32_t type = 0; type < kTypeCount; ++type)
    {
        if (m_rows[type] == nullptr)
        {
            continue;
        }
        const int32_t count = state != nullptr ? state->GetInventoryCount(type) : 0;
        // Every cell of the row clips the list needs (the first row clip at least).
        const int32_t lines = std::clamp((count + kCellsPerRow - 1) / kCellsPerRow, 1, kMaxRows);
        // Lines are rounded up: if a line held 6 cells, 13 items would need (13 + 5) / 6 = 3
        // lines. The larger of that and the existing clip count is used, so lines left over from a
        // longer list are visited and emptied.
        const int32_t cells =
            std::max(lines, static_cast<int32_t>(m_rows[type]->GetLineCount())) * kCellsPerRow;
        for (int32_t cell = 0; cell < cells; ++cell)
        {
            ItemRecord* record = Cell(type, cell);
            if (record == nullptr)
            {
                break;  // beyond the grid's lines
            }
            const WargearItemEntry* item =
                state != nullptr ? state->GetInventoryItem(type, cell) : nullptr;
            // Set before ShowItem, which reads it. Slot -1 names no particular slot, as in a
            // right-click equip.
            record->equippable =
                item != nullptr && state->CanEquip(m_selectedSquad, -1, type, cell);
            ShowItem(*record, item, type);
        }
    }
    RefreshSlots();
    // The cursor shows what the source record holds, and the records have just been rewritten, so
    // it is redrawn last.
    ShowCursorRecord();
}

void WarRoomInventory::RefreshSlots()
{
    const CampaignSquad* squad = SelectedSquad();
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        // The last slot borrows the records before it: slots 5 and 6 both land on entry 5. Slot 6
        // comes later in the loop, so its item is drawn over that of slot 5 when both use the same
        // record.
        SlotRecords& records = m_slots[std::min(slot, kSlotCount - 2)];
        const WargearItemEntry* item = squad != nullptr ? squad->GetSlotItem(slot) : nullptr;
        const bool held = item != nullptr && item->m_PBG != nullptr;
        if (slot == kSlotCount - 1 && !held)
        {
            continue;  // an empty second weapon slot leaves slot 5's records as they are
        }
        // A default item goes to the defaults record and the other record of the pair is emptied,
        // so only one of the two shows an item. The last slot skips the emptying, or it could wipe
        // what slot 5 has just drawn.
        ItemRecord& shown = held && item->m_Default ? records.defaults : records.slot;
        ItemRecord& other = &shown == &records.slot ? records.defaults : records.slot;
        shown.equippable = true;
        ShowItem(shown, held ? item : nullptr, kSlotTypes[slot]);
        if (slot != kSlotCount - 1)
        {
            ShowItem(other, nullptr, kSlotTypes[slot]);
        }
    }
    // Only the squad's accessory slots, and the commander slot only for the commander.
    const int32_t accessories = squad != nullptr ? squad->GetAccessorySlotCount() : 0;
    // ShowItem makes the button it fills visible, so hiding has to come after the loop above.
    for (int32_t slot = 0; slot < kSlotCount - 1; ++slot)
    {
        bool shown = squad != nullptr;
        if (kSlotTypes[slot] == 2)
        {
            // The slot's own index is compared with the count: with 2 accessory slots, indices 0
            // and 1 show and index 2 does not. This needs the type 2 slots to come first in
            // kSlotTypes.
            shown = shown && slot < accessories;
        }
        else if (kSlotTypes[slot] == kCommanderType)
        {
            shown = shown && m_selectedSquad == 0;
        }
        SlotRecords& records = m_slots[slot];
        records.slot.button->SetVisible(shown);
        records.defaults.button->SetVisible(shown);
        records.socket->SetVisible(shown);
    }
}

void WarRoomInventory::LayOut()
{
    // y runs down the content as headers and lines are placed. One visible header with two lines
    // ends at kHeaderHeight + 2 * kRowHeight + kTypeGap, where the next type starts. A type
    // without line clips still takes the height of one, and the final y is sent to the movie.
    float y = 0.0f;
    for (int32_t type = 0; type < kTypeCount; ++type)
    {
        if (m_rows[type] == nullptr)
        {
            continue;
        }
        if (m_headers[type] != nullptr && m_headers[type]->IsVisible())
        {
            m_headers[type]->SetY(y);
            y += kHeaderHeight;
        }
        const size_t lines = std::max<size_t>(m_rows[type]->GetLineCount(), 1);
        for (size_t line = 0; line < lines; ++line)
        {
            SFCallSetMovieClipY(m_rows[type]->LinePath(static_cast<int32_t>(line)), m_headers[0],
                                y);
            y += kRowHeight;
        }
        y += kTypeGap;
    }
    SFCallInvoke(this, "OnInventoryLayoutChanged", {GFxValue::MakeNumber(y)});
}

// The worn pieces a hovered item of this type is compared with in OnItemRollOver. Commander items
// have none unless squad 0, the commander, is selected.
std::vector<const PropertyBagGroup*> WarRoomInventory::GetComparisonWargear(int32_t type) const
{
    std::vector<const PropertyBagGroup*> worn;
    const CampaignSquad* squad = SelectedSquad();
    if (squad == nullptr || (type == kCommanderType && m_selectedSquad != 0))
    {
        return worn;
    }
    squad->GetEquippedWargear(worn, type);
    if (type == kWeaponType && worn.size() > 1)
    {
        // Of several weapons only the last is kept: from a list of two, the first is erased.
        worn.erase(worn.begin(), worn.end() - 1);
    }
    // Four or more is a data error. It is logged and the list cut to three, so the tooltips beside
    // the hovered item stay within numbers 1 to 3.
    if (worn.size() >= 4)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, "wargear_tag_names",
                              "equippedWargear.size() < 4");
        worn.resize(3);
    }
    return worn;
}

// ---------------------------------------------------------------------------------------------
// Targets (clip paths of the movie, bounded before use)

WarRoomInventory::Target WarRoomInventory::ResolveTarget(std::string_view path) const
{
    // Starts as no target, and a path that fits none of the known forms comes back that way, so
    // RecordOf finds no record for it.
    Target target;
    if (path == kTrash)
    {
        target.kind = Target::Trash;
        return target;
    }
    const std::string_view squadInfo = kSquadInfo;
    if (StartsWith(path, squadInfo))
    {
        std::string_view name = path.substr(squadInfo.size());
        const bool isDefault = StartsWith(name, "default_");
        if (isDefault)
        {
            // Cuts off the eight characters of "default_", so both records of a pair match the
            // same clip name and differ only in defaultRecord.
            name.remove_prefix(8);
        }
        for (int32_t slot = 0; slot < kSlotCount - 1; ++slot)
        {
            if (name == kSlotClips[slot])
            {
                target.kind = Target::Slot;
                target.index = slot;
                target.defaultRecord = isDefault;
                return target;
            }
        }
        return target;
    }
    // "<content>/<row><line>/slot<column>"
    const std::string_view content = FEHelpers::InventoryRow::kContent;
    // The next character must be a slash, or a clip whose name merely begins with the content path
    // would pass. The size test comes first so that the index is valid.
    if (!StartsWith(path, content) || path.size() <= content.size() || path[content.size()] != '/')
    {
        return target;
    }
    std::string_view rest = path.substr(content.size() + 1);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
    {
        return target;
    }
    const std::string_view line = rest.substr(0, slash);
    const std::string_view cellName = rest.substr(slash + 1);
    for (int32_t type = 0; type < kTypeCount; ++type)
    {
        const std::string_view row = FEHelpers::WarRoom::kWarRoomInventoryRows[type];
        if (row.empty() || !StartsWith(line, row))
        {
            continue;
        }
        int32_t lineIndex = -1;
        int32_t column = -1;
        // A failed number does not end the search, because one row name may begin another: with
        // rows named a and ab, line ab0 leaves b0 under a, fails, and is then matched under ab.
        if (!ParseIndex(line.substr(row.size()), lineIndex) || !StartsWith(cellName, "slot") ||
            !ParseIndex(cellName.substr(4), column))
        {
            continue;
        }
        if (lineIndex < 0 || lineIndex >= static_cast<int32_t>(GetRowClipCount(type)) ||
            column < 0 || column >= kCellsPerRow)
        {
            return target;  // beyond the grid's lines and cells
        }
        target.kind = Target::Cell;
        target.type = type;
        target.index = lineIndex * kCellsPerRow + column;
        return target;
    }
    return target;
}

WarRoomInventory::ItemRecord* WarRoomInventory::RecordOf(const Target& target)
{
    // Goes through the const overload to keep the bounds checks in one place. Casting const away
    // is allowed because this overload runs only on a non-const object.
    return const_cast<ItemRecord*>(static_cast<const WarRoomInventory*>(this)->RecordOf(target));
}

const WarRoomInventory::ItemRecord* WarRoomInventory::RecordOf(const Target& target) const
{
    if (target.kind == Target::Cell && target.type >= 0 && target.type < kTypeCount &&
        target.index >= 0 && target.index < static_cast<int32_t>(m_cells[target.type].size()))
    {
        const ItemRecord& record = m_cells[target.type][static_cast<size_t>(target.index)];
        return record.button != nullptr ? &record : nullptr;
    }
    if (target.kind == Target::Slot && target.index >= 0 && target.index < kSlotCount - 1)
    {
        const SlotRecords& records = m_slots[target.index];
        return target.defaultRecord ? &records.defaults : &records.slot;
    }
    return nullptr;
}

// Finds what lies under the pointer by asking each button, for events that do not name the right
// widget: a right release, or a release outside the pressed clip. It goes through ResolveTarget,
// so the result compares equal with a target taken from a widget.
WarRoomInventory::Target WarRoomInventory::HitTestTargets() const
{
    for (int32_t type = 0; type < kTypeCount; ++type)
    {
        for (const ItemRecord& record : m_cells[type])
        {
            if (record.button != nullptr && record.button->GetMouseOver())
            {
                return ResolveTarget(record.button->GetClipPath());
            }
        }
    }
    for (const SlotRecords& records : m_slots)
    {
        for (const ItemRecord* record : {&records.slot, &records.defaults})
        {
            if (record->button->IsVisible() && record->button->GetMouseOver())
            {
                return ResolveTarget(record->button->GetClipPath());
            }
        }
    }
    if (m_trash->GetMouseOver())
    {
        return ResolveTarget(kTrash);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void WarRoomInventory::OnItemPress(SFWidget* widget, const char* /*args*/)
{
    const Target target = widget != nullptr ? ResolveTarget(widget->GetClipPath()) : Target{};
    // With an item in hand the press itself puts it down, and m_pressActed makes the release that
    // follows do nothing; otherwise that release would find the hand empty and pick an item
    // straight up again. With an empty hand the press only notes the target for OnItemDragOut.
    m_pressTarget = target;
    m_pressActed = m_carry != Carry_None && Act(target, false);
}

void WarRoomInventory::OnItemRelease(SFWidget* widget, const char* /*args*/)
{
    if (m_pressActed)
    {
        m_pressActed = false;
        return;
    }
    // In a plain click the press with an empty hand did nothing, so the item is picked up here and
    // stays in hand until a later press or drop.
    Act(widget != nullptr ? ResolveTarget(widget->GetClipPath()) : Target{}, false);
}

void WarRoomInventory::OnItemReleaseOutside(SFWidget* widget, const char* /*args*/)
{
    if (m_pressActed)
    {
        m_pressActed = false;
        return;
    }
    const Target source = widget != nullptr ? ResolveTarget(widget->GetClipPath()) : Target{};
    if (m_carry == Carry_None)
    {
        return;
    }
    // The end of a drag. The widget is the clip where the press began, so the drop target is
    // looked up under the pointer. Over nothing, or back over the pressed clip, the item stays in
    // hand.
    const Target over = HitTestTargets();
    if (over.kind != Target::None && !(over == source))
    {
        Act(over, false);
    }
}

void WarRoomInventory::OnItemDragOut(SFWidget* widget, const char* /*args*/)
{
    const Target target = widget != nullptr ? ResolveTarget(widget->GetClipPath()) : Target{};
    // Starts a drag: leaving the pressed clip with the button down picks its item up. The trash
    // has nothing to give.
    if (m_carry == Carry_None && target == m_pressTarget && target.kind != Target::Trash)
    {
        Act(target, false);
    }
}

bool WarRoomInventory::OnRightRelease(const Target& target)
{
    // Act looks at the button only when the hand is empty, so a right release while carrying is
    // refused here and cannot count as a drop.
    return m_carry == Carry_None && Act(target, true);
}

// Only the item's address is taken; the item stays in its cell or slot until a drop sends a
// request. The record must exist, which Act has checked. m_carrySquad names the owner of a worn
// item and is -1 for one from the inventory.
void WarRoomInventory::PickUp(const Target& target, CarryState state)
{
    ItemRecord* record = RecordOf(target);
    m_carry = state;
    m_carrySource = target;
    m_carrySquad = state == Carry_Equipped ? m_selectedSquad : -1;
    record->highlighted = true;
    record->button->SetToggledOn(true);
    Plat::Input::ShowCursor(false);
    ShowCursorRecord();
}

void WarRoomInventory::ClearCursor()
{
    // Balances the hide in PickUp: the cursor is shown again only if an item was in hand.
    if (m_carry != Carry_None)
    {
        Plat::Input::ShowCursor(true);
    }
    m_carry = Carry_None;
    m_carrySource = {};
    m_carrySquad = -1;
    ClearHighlights();
    ShowCursorRecord();
}

void WarRoomInventory::DropCarriedItem()
{
    ClearCursor();
}

void WarRoomInventory::ClearHighlights()
{
    for (std::vector<ItemRecord>& cells : m_cells)
    {
        for (ItemRecord& record : cells)
        {
            record.highlighted = false;
            if (record.button != nullptr)
            {
                record.button->SetToggledOn(false);
            }
        }
    }
    for (SlotRecords& records : m_slots)
    {
        for (ItemRecord* record : {&records.slot, &records.defaults})
        {
            record->highlighted = false;
            record->button->SetToggledOn(false);
        }
    }
}

void WarRoomInventory::ShowCursorRecord()
{
    // The icon that follows the pointer belongs to a separate movie. Without that movie nothing is
    // drawn, but carrying still works.
    auto* cursor = dynamic_cast<BridgeCursor*>(FindPanelMovie(BridgeCursor::kPanelSlot));
    if (cursor == nullptr || cursor->GetScaledButton() == nullptr)
    {
        return;
    }
    const ItemRecord* source = m_carry != Carry_None ? RecordOf(m_carrySource) : nullptr;
    const Wargear* wargear = source != nullptr ? WargearOf(source->item) : nullptr;
    SFButton* scaled = cursor->GetScaledButton();
    scaled->SetVisible(wargear != nullptr);
    SFCallLoadMovie(wargear != nullptr ? wargear->iconPath.c_str() : "", scaled->GetClipPath(),
                    scaled);
    if (SFWidget* marker = cursor->GetNewMarker())
    {
        marker->SetVisible(source != nullptr && source->isNew);
    }
    if (SFWidget* marker = cursor->GetCannotEquipMarker())
    {
        CampaignState* state = CampaignManager::CurrentState();
        // A worn item counts as wearable. An inventory item is asked about again for the selected
        // squad, not taken from the record's flag.
        const bool equippable =
            m_carry != Carry_Inventory ||
            (state != nullptr &&
             state->CanEquip(m_selectedSquad, -1, m_carrySource.type, m_carrySource.index));
        marker->SetVisible(source != nullptr && !equippable && source->type != kExpendableType);
    }
}

// Does the one step a click or drop on target means and returns whether it was handled. An empty
// hand picks up (left) or equips and removes at once (right); a full hand puts down. After false a
// carried item stays in hand, unless its record can no longer be found.
bool WarRoomInventory::Act(const Target& target, bool rightButton)
{
    ItemRecord* record = RecordOf(target);
    const bool filled = record != nullptr && !record->empty;
    bool done = false;
    if (m_carry == Carry_None)
    {
        if (record == nullptr || !filled || record->highlighted)
        {
            return false;
        }
        if (SelectedSquad() == nullptr)
        {
            return false;
        }
        if (target.kind == Target::Cell)
        {
            if (!rightButton)
            {
                PickUp(target, Carry_Inventory);
                PlaySound(kClickSound);
                return true;
            }
            // A right click on an item the squad cannot wear does nothing, while a left click
            // still picks it up to be moved or destroyed.
            if (!record->equippable)
            {
                return false;
            }
            record->highlighted = true;
            PlaySound(kClickSound);
            Equip(m_selectedSquad, -1, target.type, target.index);
            ClearHighlights();
            return true;
        }
        if (target.kind == Target::Slot)
        {
            if (!rightButton)
            {
                PickUp(target, Carry_Equipped);
                PlaySound(kClickSound);
                return true;
            }
            record->highlighted = true;
            PlaySound(kClickSound);
            Unequip(m_selectedSquad, target.index, record->type, -1);
            ClearHighlights();
            return true;
        }
        return false;
    }

    const Target source = m_carrySource;
    const ItemRecord* carried = RecordOf(source);
    if (carried == nullptr)
    {
        ClearCursor();
        return false;
    }
    if (target.kind == Target::Trash)
    {
        PlaySound(kClickSound);
        // Runs before ClearCursor, which wipes the carry fields that ThrowAway reads. The hand is
        // emptied even when the item may not be destroyed; it then simply remains where it was.
        ThrowAway();
        ClearCursor();
        return true;
    }
    if (m_carry == Carry_Inventory)
    {
        if (target.kind == Target::Cell && target.type == source.type)
        {
            PlaySound(kClickSound);
            // Dropping on another cell of the same type moves the item there, and dropping on its
            // own cell puts it back. A cell of another type is not handled, so the item stays in
            // hand.
            if (!(target == source))
            {
                CampaignState* state = CampaignManager::CurrentState();
                CampaignNetwork* network = CampaignManager::CurrentNetwork();
                if (state != nullptr && network != nullptr &&
                    network->SendMoveItem(*state, source.type, source.index, target.index) ==
                        CampaignNetwork::RequestResult::Applied)
                {
                    OnWargearChanged(-1, nullptr);
                }
            }
            done = true;
        }
        else if (target.kind == Target::Slot && carried->equippable &&
                 kSlotTypes[target.index] == source.type)
        {
            PlaySound(kClickSound);
            // done is set whatever Equip returns: the hand empties, and if the request was not
            // applied the display keeps the item in its cell.
            Equip(m_selectedSquad, target.index, source.type, source.index);
            done = true;
        }
    }
    else if (m_carry == Carry_Equipped)
    {
        // Copied now, because an applied request redraws the records and may rewrite the one that
        // carried points to.
        const int32_t type = carried->type;
        if (target.kind == Target::Cell)
        {
            PlaySound(kClickSound);
            // On another type's row the item comes off with no cell named, on an empty cell of its
            // own type it goes there, and on a filled cell the two change places if the squad can
            // wear that item. If it cannot, nothing is sent and the item is put back.
            if (target.type != type)
            {
                Unequip(m_carrySquad, source.index, type, -1);
            }
            else if (!filled)
            {
                Unequip(m_carrySquad, source.index, type, target.index);
            }
            else if (record->equippable)
            {
                EquipWithSwap(m_carrySquad, source.index, type, target.index);
            }
            done = true;
        }
        else if (target.kind == Target::Slot && target.index == source.index)
        {
            PlaySound(kClickSound);
            done = true;  // put back
        }
    }
    if (done)
    {
        ClearCursor();
    }
    return done;
}

namespace
{
// The trace line a run's summary counts equipped items by.
void TraceEquipped(const PropertyBagGroup* wargear, int32_t squad, int32_t slot)
{
    dbTracef("FE -- War Room item %s equipped on squad %d, slot %d",
             wargear != nullptr ? wargear->GetFilename().c_str() : "", squad, slot);
}
}  // namespace

// Asks the campaign to put an inventory item on a squad and updates the window only if the answer
// is Applied; any other answer returns false with the display untouched. Slot -1, from a right
// click, names no particular slot.
bool WarRoomInventory::Equip(int32_t squad, int32_t slot, int32_t type, int32_t cell)
{
    CampaignState* state = CampaignManager::CurrentState();
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    const WargearItemEntry* item = state != nullptr ? state->GetInventoryItem(type, cell) : nullptr;
    if (item == nullptr || WargearOf(*item) == nullptr || network == nullptr)
    {
        return false;
    }
    // Kept before the request, because applying it can change the inventory entry that item points
    // to.
    const PropertyBagGroup* wargear = item->m_PBG;
    if (network->SendEquip(*state, squad, slot, type, cell) !=
        CampaignNetwork::RequestResult::Applied)
    {
        return false;
    }
    if (CampaignSquad* target = state->GetSquad(squad))
    {
        target->ClearNewFlags();
    }
    TraceEquipped(wargear, squad, slot);
    FinishWargearChange(squad, wargear, kEquipSound);
    return true;
}

bool WarRoomInventory::EquipWithSwap(int32_t squad, int32_t slot, int32_t type, int32_t cell)
{
    CampaignState* state = CampaignManager::CurrentState();
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    const WargearItemEntry* item = state != nullptr ? state->GetInventoryItem(type, cell) : nullptr;
    if (item == nullptr || network == nullptr)
    {
        return false;
    }
    const PropertyBagGroup* wargear = item->m_PBG;
    CampaignSquad* target = state->GetSquad(squad);
    // Slot 6 is drawn in the clips of slot 5, so an item dragged from index 5 may really sit in
    // slot 6. If slot 6 holds an item that is not a default, the swap is aimed there; otherwise it
    // stays on 5.
    if (slot == 5 && target != nullptr && target->GetSlotItem(6) != nullptr &&
        target->GetSlotItem(6)->m_PBG != nullptr && !target->GetSlotItem(6)->m_Default)
    {
        slot = 6;
    }
    if (network->SendEquipSwap(*state, squad, slot, type, cell) !=
        CampaignNetwork::RequestResult::Applied)
    {
        return false;
    }
    TraceEquipped(wargear, squad, slot);
    FinishWargearChange(squad, wargear, kEquipSound);
    return true;
}

bool WarRoomInventory::Unequip(int32_t squad, int32_t slot, int32_t /*type*/, int32_t cell)
{
    CampaignState* state = CampaignManager::CurrentState();
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    CampaignSquad* target = state != nullptr ? state->GetSquad(squad) : nullptr;
    if (target == nullptr || network == nullptr)
    {
        return false;
    }
    // The same redirection as in EquipWithSwap, but here a default item in slot 6 counts too. With
    // both weapon slots filled, a removal from index 5 asks for slot 6.
    if (slot == 5 && target->GetSlotItem(6) != nullptr && target->GetSlotItem(6)->m_PBG != nullptr)
    {
        slot = 6;
    }
    if (network->SendUnequip(*state, squad, slot, cell) != CampaignNetwork::RequestResult::Applied)
    {
        return false;
    }
    FinishWargearChange(squad, nullptr, kRemoveSound);
    return true;
}

void WarRoomInventory::FinishWargearChange(int32_t squad, const PropertyBagGroup* equipped,
                                           const char* sound)
{
    OnWargearChanged(squad, equipped);
    PlaySound(sound);
}

void WarRoomInventory::OnWargearChanged(int32_t squad, const PropertyBagGroup* equipped)
{
    // Cleared before the redraw, since ShowItem sets each button's toggle from the highlighted
    // flag.
    ClearHighlights();
    // A squad of -1 marks a change inside the inventory only. Then, or when another squad changed,
    // the shown squad's model, stats and abilities are left alone and just the grid and slots are
    // redrawn.
    if (squad >= 0 && squad == m_selectedSquad)
    {
        RebuildModel(equipped);
        RefreshSquadList();
        RefreshStats();
        RefreshAbilities(false);
    }
    RefreshGrid();
}

bool WarRoomInventory::CarriedCanBeDestroyed() const
{
    const ItemRecord* source = m_carry != Carry_None ? RecordOf(m_carrySource) : nullptr;
    const Wargear* wargear = source != nullptr ? WargearOf(source->item) : nullptr;
    return wargear != nullptr && wargear->canDestroy;
}

void WarRoomInventory::SetTrashLabels(const char* valid, const char* invalid)
{
    m_trashClips[2]->SetFrameLabel(valid, true);
    m_trashClips[3]->SetFrameLabel(invalid, true);
}

bool WarRoomInventory::ThrowAway()
{
    // The verdict clip plays before any request is sent, so it tells whether the item may be
    // destroyed, not whether the request was applied.
    const bool valid = CarriedCanBeDestroyed();
    (valid ? m_trashClips[0] : m_trashClips[1])->SetFrameLabel("opening", true);
    CampaignState* state = CampaignManager::CurrentState();
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    if (!valid || state == nullptr || network == nullptr)
    {
        return false;
    }
    const CampaignNetwork::RequestResult result =
        m_carry == Carry_Equipped
            ? network->SendThrowAwayEquipped(
                  *state, m_carrySquad,
                  m_carrySource.index == 5 && state->GetSquad(m_carrySquad) != nullptr &&
                          state->GetSquad(m_carrySquad)->GetSlotItem(6) != nullptr
                      ? 6
                      : m_carrySource.index)
            : network->SendThrowAwayItem(*state, m_carrySource.type, m_carrySource.index);
    if (result != CampaignNetwork::RequestResult::Applied)
    {
        return false;
    }
    // For an inventory item m_carrySquad is -1, so only the grid and slots are redrawn; a worn
    // item of the selected squad also updates the model and stats.
    OnWargearChanged(m_carrySquad, nullptr);
    if (WarRoomStarmap* starmap = WarRoomStarmap::Find())
    {
        starmap->RefreshArmyBuilder();
    }
    return true;
}

void WarRoomInventory::OnTrashRollOver(SFWidget* /*widget*/)
{
    if (m_carry == Carry_None)
    {
        return;
    }
    const bool valid = CarriedCanBeDestroyed();
    SetTrashLabels(valid ? "opening" : "closed", valid ? "closed" : "opening");
}

void WarRoomInventory::OnTrashRollOut(SFWidget* /*widget*/)
{
    // The hand may have been emptied over the trash, and a throw-away leaves the hover clip open,
    // so both are closed. With an item in hand only the clip opened on roll over plays its
    // closing.
    if (m_carry == Carry_None)
    {
        SetTrashLabels("closed", "closed");
        return;
    }
    const bool valid = CarriedCanBeDestroyed();
    (valid ? m_trashClips[2] : m_trashClips[3])->SetFrameLabel("closing", true);
}

void WarRoomInventory::OnItemRollOver(SFWidget* widget)
{
    const Target target = widget != nullptr ? ResolveTarget(widget->GetClipPath()) : Target{};
    const ItemRecord* record = RecordOf(target);
    if (record == nullptr || record->empty)
    {
        return;
    }
    PlaySound(kRollOverSound);
    TooltipPanel* tooltips = TooltipPanel::Instance();
    if (tooltips == nullptr)
    {
        return;
    }
    // A worn item needs neither a comparison nor a list of unmet requirements, so its tooltip
    // stands alone.
    if (target.kind != Target::Cell)
    {
        tooltips->ShowWargearTooltip(widget, record->item.m_PBG, false, LocString(), 0);
        return;
    }
    // What the selected squad lacks to wear it, one line each.
    std::u16string lines;
    if (const CampaignSquad* squad = SelectedSquad())
    {
        std::vector<const PropertyBagGroup*> leaderWeapons;
        squad->GetLeaderWeapons(leaderWeapons);
        std::vector<LocString> texts;
        CheckWargearRequirementsForRecord(
            record->item.m_PBG, squad->BuildRequirementRecord(std::move(leaderWeapons)), &texts, 0);
        for (const LocString& text : texts)
        {
            lines += (lines.empty() ? u"" : u"\n") + std::u16string(text.GetText());
        }
    }
    tooltips->ShowWargearTooltip(widget, record->item.m_PBG, false, LocString(lines), 0);
    // Beside it, what the squad wears of the type now.
    uint32_t number = 1;
    // Number 0 is the hovered item's own tooltip, so the worn ones count from 1: two worn pieces
    // get 1 and 2.
    for (const PropertyBagGroup* worn : GetComparisonWargear(target.type))
    {
        tooltips->ShowWargearTooltip(widget, worn, true, LocString(), number++);
    }
}

void WarRoomInventory::OnItemRollOut(SFWidget* /*widget*/)
{
    FEHelpers::WarRoom::HideWargearTooltip(this);
}

void WarRoomInventory::OnCatchAllPress(SFWidget* /*widget*/, const char* /*args*/)
{
    // With an item in hand PickUp has already hidden the cursor, and the press must not turn the
    // model as well.
    if (m_carry != Carry_None)
    {
        return;
    }
    Plat::Input::ShowCursor(false);
    // The pointer is held in place while the model turns; OnInputEvent reads the movement from dx.
    Plat::Input::FreezeCursor();
    m_rotating = true;
}

void WarRoomInventory::OnCatchAllRelease(SFWidget* /*widget*/, const char* /*args*/)
{
    if (!m_rotating)
    {
        return;
    }
    m_rotating = false;
    m_paperdoll->SetRotation(m_rotation);
    // Takes back the hide and the freeze made on the press.
    Plat::Input::ShowCursor(true);
    Plat::Input::UnfreezeCursor();
}
