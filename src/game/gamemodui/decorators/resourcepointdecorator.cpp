/*
 * Draws the plate over a resource or victory point, with its icon, income, health bars and capture
 * dials, and selects the point when it is clicked. Refresh reads the simulation into one snapshot,
 * m_data, and OnUpdate turns that snapshot into widget calls. AdjustViewport takes the scale from
 * it and OnInputEvent the entity id, all under one recursive lock. The selection, world view and
 * UI world are fetched through GetUI at each use and not kept. The movie stays hidden until a
 * Refresh with an entity has filled the snapshot.
 */
#include "game/gamemodui/decorators/resourcepointdecorator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/bindings/targetpicksm.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiworld.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sftext.h"

namespace
{
using Data = ResourcePointDecoratorData;

// Room for a localised number and for the "+N" text made of it.
constexpr size_t kIncomeTextSize = 8;

// Icon pictures by relation: viewer-owned, enemy-owned, unowned.
constexpr const char* kPowerIcons[] = {"data:UI/textures/neutral/decorators/power_ally",
                                       "data:UI/textures/neutral/decorators/power_enemy",
                                       "data:UI/textures/neutral/decorators/power_ntrl"};
// RelationOf supplies the index into this table and its two neighbours, so the order of the
// entries must match its return values.
constexpr const char* kRequisitionIcons[] = {"data:UI/textures/neutral/decorators/req_ally",
                                             "data:UI/textures/neutral/decorators/req_enemy",
                                             "data:UI/textures/neutral/decorators/req_ntrl"};
constexpr const char* kVictoryIcons[] = {"data:UI/textures/neutral/decorators/vp_ally",
                                         "data:UI/textures/neutral/decorators/vp_enemy",
                                         "data:UI/textures/neutral/decorators/vp_ntrl"};
// Free-for-all pictures by owner team 0..5.
constexpr const char* kFFAPowerIcons[] = {"data:UI/textures/neutral/decorators/ffa_power_0",
                                          "data:UI/textures/neutral/decorators/ffa_power_1",
                                          "data:UI/textures/neutral/decorators/ffa_power_2",
                                          "data:UI/textures/neutral/decorators/ffa_power_3",
                                          "data:UI/textures/neutral/decorators/ffa_power_4",
                                          "data:UI/textures/neutral/decorators/ffa_power_5"};
// ChooseIcon checks the team against 0..5 before it indexes here. A change in the number of
// entries needs the same change in that check, in all three free-for-all tables.
constexpr const char* kFFARequisitionIcons[] = {"data:UI/textures/neutral/decorators/ffa_req_0",
                                                "data:UI/textures/neutral/decorators/ffa_req_1",
                                                "data:UI/textures/neutral/decorators/ffa_req_2",
                                                "data:UI/textures/neutral/decorators/ffa_req_3",
                                                "data:UI/textures/neutral/decorators/ffa_req_4",
                                                "data:UI/textures/neutral/decorators/ffa_req_5"};
constexpr const char* kFFAVictoryIcons[] = {
    "data:UI/textures/neutral/decorators/ffa_vp_0", "data:UI/textures/neutral/decorators/ffa_vp_1",
    "data:UI/textures/neutral/decorators/ffa_vp_2", "data:UI/textures/neutral/decorators/ffa_vp_3",
    "data:UI/textures/neutral/decorators/ffa_vp_4", "data:UI/textures/neutral/decorators/ffa_vp_5"};

// The capture dial runs while the point changes hands or cools down.
bool IsCaptureMoving(int32_t state)
{
    // In any other state Refresh stores a progress of 0 and OnUpdate hides both dials.
    return state == StrategicPointExt::CS_BeingCaptured ||
           state == StrategicPointExt::CS_CoolingDown || state == StrategicPointExt::CS_Reverting ||
           state == StrategicPointExt::CS_RevertingCooldown;
}

int32_t TruncToInt(float value)
{
    return static_cast<int32_t>(std::trunc(value));
}

// The per-minute income of a per-tick rate.
int32_t IncomePerMinute(float rate)
{
    // A minute has 600 ticks of 0.1 s. Adding 0.49 before truncating rounds to the nearest whole
    // number, with an exact half going down: 0.011 per tick is 6.6 and shows as 7, while 6.5
    // becomes 6.99 and shows as 6.
    return TruncToInt(rate * 600.0f + 0.49f);
}

int32_t GameTeamOf(uint32_t playerID)
{
    const ModWorld* world = ModWorld::Instance();
    // An unowned entity carries the invalid player id, so it ends up with kNoTeam, which the icon,
    // dial and income choices all test for.
    if (world == nullptr || playerID == Player::InvalidID)
    {
        return Data::kNoTeam;
    }
    return world->GetAlliance().GetGameTeamID(playerID);
}

// The entity's rate of the resource kind for its owner's team size (unscaled without an
// owner, so that an unowned point still tells what it yields).
float RateOf(const Entity& entity, const ResourceExtInfo& resource, size_t kind)
{
    uint32_t teamPlayers = ResourceExtInfo::kNoOwner;
    const ModWorld* world = ModWorld::Instance();
    if (world != nullptr && entity.GetOwnerID() != Player::InvalidID)
    {
        const ModAlliance& alliance = world->GetAlliance();
        // The size of the owner's team goes into the rate, not that of the viewer's team, so all
        // viewers work out the same income for a point.
        teamPlayers = static_cast<uint32_t>(
            alliance.CountPlayersInTeam(alliance.GetGameTeamID(entity.GetOwnerID())));
    }
    return resource.GetResourceRate(entity, kind, teamPlayers);
}

const ResourceExtInfo* ResourceOf(const Entity* entity)
{
    // A null entity gives null, so the result of FirstEntity can be passed straight in. A non-null
    // result also proves that the entity may be dereferenced.
    return entity != nullptr && entity->GetBlueprint() != nullptr
               ? QueryResourceExtInfo(*entity->GetBlueprint())
               : nullptr;
}

// The health fraction within 0..1; false without a HealthExt.
bool HealthFraction(const Entity* entity, float& out)
{
    const HealthExt* health = QueryEntityExt0(entity);
    if (health == nullptr)
    {
        return false;
    }
    const float maximum = health->GetMaxHealth();
    // A maximum of 0 counts as no health instead of dividing by zero. 150 of 200 gives 0.75, and
    // 250 of 200 is held at 1.
    const float fraction = maximum > 0.0f ? health->GetHealth() / maximum : 0.0f;
    // NaN is tested separately because std::clamp compares with it and would hand it back
    // unchanged.
    out = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    return true;
}

// The first of the ids that is still in the world (the point's lists keep the ids of
// structures that are gone, which no longer count).
const Entity* FirstEntity(const std::vector<uint32_t>& ids)
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return nullptr;
    }
    for (const uint32_t id : ids)
    {
        if (const Entity* entity = world->GetEntityFromID(id))
        {
            return entity;
        }
    }
    return nullptr;
}

const Player* PlayerOf(uint32_t id)
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr && id != Player::InvalidID ? world->GetPlayerFromID(id) : nullptr;
}

const char* NullWhenEmpty(const std::string& text)
{
    // The pointer refers into the given string. Refresh stores it in the snapshot, so the
    // blueprint's string has to stay alive and unchanged for as long as the snapshot is used.
    return text.empty() ? nullptr : text.c_str();
}

// The relation column of the icon tables: 0 viewer-owned, 1 enemy-owned, 2 unowned.
size_t RelationOf(const Data& data)
{
    // No owner has to be tested before viewerOwned: a viewer without a team compares equal to an
    // unowned point, which would otherwise get the ally picture.
    if (data.ownerTeam == Data::kNoTeam)
    {
        return 2;
    }
    return data.viewerOwned ? 0 : 1;
}

template <class Widget>
Widget* Make(SFMovie* movie, const char* path)
{
    auto* widget = new Widget(movie, path);
    // The movie takes the widget in here. The decorator keeps only a plain pointer for its calls
    // and deletes nothing itself.
    movie->AddWidget(widget);
    return widget;
}
}  // namespace

ResourcePointUI GetInGameResourcePointUI()
{
    ResourcePointUI ui;
    ModUI* modUI = ModUI::Instance();
    if (modUI == nullptr)
    {
        // Before the mod UI exists the caller gets the default-made struct, so users of it have to
        // test each member before use.
        return ui;
    }
    ui.selection = modUI->GetSelection();
    ui.uiWorld = modUI->GetUIWorld();
    if (WorldViewSM* view = modUI->GetWorldView())
    {
        ui.boxSelect = &view->GetBoxSelect();
        ui.targetPick = &view->GetTargetPick();
        // The function holds a plain pointer to the world view, so the struct is meant to be used
        // at once and fetched again next time.
        ui.leaveModes = [view](int32_t flags) { view->LeaveModes(flags); };
    }
    return ui;
}

ResourcePointDecorator::ResourcePointDecorator(ResourcePointUISource ui)
    : Decorator(kMoviePath), m_uiSource(std::move(ui))
{
    CreateWidgets();
}

ResourcePointDecorator::ResourcePointDecorator(GFxMovieView* view, ResourcePointUISource ui)
    : Decorator(view, kMoviePath), m_uiSource(std::move(ui))
{
    CreateWidgets();
}

ResourcePointDecorator::~ResourcePointDecorator() = default;

void ResourcePointDecorator::CreateWidgets()
{
    // Without a movie there are no clips to stand for: every widget stays null.
    if (!HasMovieView())
    {
        return;
    }
    m_button = Make<SFButton>(this, kButtonPath);
    m_icon = Make<SFImage>(this, kIconPath);
    m_income = Make<SFText>(this, kIncomePath);
    m_structureHealth = Make<SFProgressBar>(this, kStructureHealthPath);
    m_structureDamage = Make<SFWidget>(this, kStructureDamagePath);
    m_nodeHealth = Make<SFProgressBar>(this, kNodeHealthPath);
    m_nodeDamage = Make<SFWidget>(this, kNodeDamagePath);
    m_allyDial = Make<SFProgressDial>(this, kAllyDialPath);
    m_enemyDial = Make<SFProgressDial>(this, kEnemyDialPath);
}

ResourcePointUI ResourcePointDecorator::GetUI() const
{
    // An empty source function falls back to the running game's UI. A source given at construction
    // replaces it entirely.
    return m_uiSource ? m_uiSource() : GetInGameResourcePointUI();
}

ResourcePointDecoratorData ResourcePointDecorator::GetData() const
{
    // The snapshot is copied under the lock, so the caller gets fields that belong together and
    // needs no lock to read them.
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_data;
}

// Rebuilds the snapshot from the entity after a simulation step. It updates m_data in place, so a
// field that no branch writes this time keeps its earlier value. The order matters: the resource
// kind is settled in stages, with later ones overriding earlier ones, and the viewer's relation is
// worked out once the owner and capturing teams are known.
void ResourcePointDecorator::Refresh(const Entity* entity, const Player* localPlayer,
                                     CommandProxy* /*proxy*/)
{
    if (entity == nullptr)
    {
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    Data& d = m_data;
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    const StrategicPointExtInfo* pointInfo =
        blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
    const ResourcePointUI ui = GetUI();

    // A negative scale means it has not been read yet. It is taken once from the blueprint, or set
    // to 1 when the entity has no point info, and then kept for later steps.
    if (d.scale < 0.0f)
    {
        d.scale = pointInfo != nullptr ? pointInfo->decoratorScale : 1.0f;
    }
    // Cleared at every step, because only a power point with something under construction sets it
    // again.
    d.constructionHealthValid = false;
    d.entityID = entity->GetID();
    d.viewerTeam = localPlayer != nullptr ? GameTeamOf(localPlayer->GetID()) : Data::kNoTeam;
    d.ownerTeam = GameTeamOf(entity->GetOwnerID());
    d.observer = localPlayer == nullptr;

    if (const StrategicPointExt* point = GetEntityStrategicPointExt(entity))
    {
        if (pointInfo != nullptr && pointInfo->isVictoryPoint)
        {
            // This is only the starting choice: a positive requisition or power rate further down
            // replaces it.
            d.resourceKind = Data::kVictoryPoint;
        }
        d.plainEntity = false;
        d.selected = ui.selection != nullptr && ui.selection->IsIDSelected(entity->GetID());
        d.capturingTeam = point->GetTeamCapping();
        if (const ResourceExtInfo* resource = ResourceOf(entity))
        {
            d.showIncome = resource->showIncomeUI;
            const float requisition = RateOf(*entity, *resource, ResourceAmount::RK_Requisition);
            const float power = RateOf(*entity, *resource, ResourceAmount::RK_Power);
            // Requisition wins when a point yields both, and the power rate then adds nothing to
            // the income.
            if (requisition > 0.0f)
            {
                d.resourceKind = Data::kRequisition;
                d.income = IncomePerMinute(requisition);
            }
            else if (power > 0.0f)
            {
                d.resourceKind = Data::kPower;
                // For power the income starts with the point's own yield and grows by the
                // structure and the addons below. Each part is rounded on its own: a point at 5, a
                // structure at 10 and two addons at 3 show 21.
                d.income = IncomePerMinute(power);
                if (!point->GetConstructionIDs().empty())
                {
                    // This makes OnUpdate show the node bar with the construction's health. If no
                    // health can be read, constructionHealth keeps its last value.
                    d.constructionHealthValid = true;
                    float fraction = 0.0f;
                    if (HealthFraction(FirstEntity(point->GetConstructionIDs()), fraction))
                    {
                        d.constructionHealth = fraction;
                    }
                }
                else if (!point->GetSecureEntityIDs().empty())
                {
                    d.structureShown = true;
                    d.constructionHealthValid = false;
                    const Entity* structure = FirstEntity(point->GetSecureEntityIDs());
                    if (const ResourceExtInfo* built = ResourceOf(structure))
                    {
                        d.income +=
                            IncomePerMinute(RateOf(*structure, *built, ResourceAmount::RK_Power));
                    }
                    float fraction = 0.0f;
                    if (HealthFraction(structure, fraction))
                    {
                        // The old value has to be saved before it is overwritten, since OnUpdate
                        // finds damage by comparing the two. A step without a change makes them
                        // equal again, which ends the damage signal.
                        d.previousHealth = d.health;
                        d.health = fraction;
                    }
                    // Replaces the selection read from the point itself: once a structure stands
                    // on it, the button follows the structure's selection.
                    d.selected = structure != nullptr && ui.selection != nullptr &&
                                 ui.selection->IsIDSelected(structure->GetID());
                }
                else
                {
                    d.structureShown = false;
                }
                const Entity* addon = FirstEntity(point->GetAddonIDs());
                if (const ResourceExtInfo* extra = ResourceOf(addon))
                {
                    // The rate of the first addon found stands for each of them and is multiplied
                    // by their count.
                    d.income += IncomePerMinute(RateOf(*addon, *extra, ResourceAmount::RK_Power)) *
                                static_cast<int32_t>(point->CountAddons());
                }
            }
        }
        d.pointState = point->GetCaptureState();
        d.captureProgress = IsCaptureMoving(d.pointState) ? point->GetProgressFraction() : 0.0f;
    }
    else if (blueprint == nullptr || QueryEngineerExtInfo(*blueprint) == nullptr)
    {
        d.plainEntity = true;
        float fraction = 0.0f;
        if (HealthFraction(entity, fraction))
        {
            d.previousHealth = d.health;
            d.health = fraction;
        }
    }

    int32_t viewedTeam = d.viewerTeam;
    if (localPlayer == nullptr)
    {
        // An observer has no team, so one is picked to view from: local match slots from 4 up see
        // as team 1, lower slots as team 0. With showAll set it is team 0 for every slot.
        viewedTeam = !ui.showAll && HUDQueries::GetLocalMatchSlotIndex() >= 4 ? 1 : 0;
    }
    d.viewerOwned = d.ownerTeam == viewedTeam;
    d.capturedByViewer = d.capturingTeam == viewedTeam;

    if (CampaignManager::Instance() != nullptr && pointInfo != nullptr)
    {
        d.neutralImage = NullWhenEmpty(pointInfo->neutralTexture);
        d.allyImage = NullWhenEmpty(pointInfo->allyTexture);
        d.enemyImage = NullWhenEmpty(pointInfo->enemyTexture);
        // One picture name is enough to switch to custom images. This runs after the resource kind
        // was chosen and overrides it, while the income worked out above stays.
        if (d.neutralImage != nullptr || d.allyImage != nullptr || d.enemyImage != nullptr)
        {
            d.resourceKind = Data::kCustomImages;
        }
    }

    // The owner may be null here, as it is for an unowned point, and so may the local player.
    d.barColour = HUDQueries::GetHealthbarColour(PlayerOf(entity->GetOwnerID()), localPlayer);
    // Set last, once all fields are filled. From here on OnUpdate shows the movie.
    d.valid = true;
}

// Picks the picture from the snapshot alone, without touching a widget. Null tells OnUpdate to
// leave the current picture in place, which differs from the empty name used for a missing custom
// image.
const char* ResourcePointDecorator::ChooseIcon(const Data& data, int32_t gameType)
{
    // The game type is a set of bits, so it is masked and not compared.
    const bool freeForAll = (static_cast<uint32_t>(gameType) & ModSetup::kFreeForAllTypes) != 0;
    const size_t relation = RelationOf(data);
    if (freeForAll)
    {
        // An unowned point has no team to index with, so it borrows the neutral picture of the
        // normal tables.
        if (relation == 2)
        {
            return data.resourceKind == Data::kPower         ? kPowerIcons[2]
                   : data.resourceKind == Data::kRequisition ? kRequisitionIcons[2]
                                                             : kVictoryIcons[2];
        }
        // This guards the table index below: a team beyond the six pictures gets null and no read
        // past the end.
        if (data.ownerTeam < 0 || data.ownerTeam > 5)
        {
            return nullptr;
        }
        const auto team = static_cast<size_t>(data.ownerTeam);
        return data.resourceKind == Data::kPower         ? kFFAPowerIcons[team]
               : data.resourceKind == Data::kRequisition ? kFFARequisitionIcons[team]
                                                         : kFFAVictoryIcons[team];
    }
    switch (data.resourceKind)
    {
        case Data::kPower:
            return kPowerIcons[relation];
        case Data::kRequisition:
            return kRequisitionIcons[relation];
        case Data::kCustomImages:
        {
            const char* custom = relation == 0   ? data.allyImage
                                 : relation == 1 ? data.enemyImage
                                                 : data.neutralImage;
            // An empty picture name unloads the icon.
            return custom != nullptr ? custom : "";
        }
        // A point of kind kNone lands here too, but OnUpdate hides the icon for it.
        default:
            return kVictoryIcons[relation];
    }
}

// Turns the snapshot into widget calls once a frame. It first settles a flag for each clip and
// only then sends visibility, so a clip does not flicker through intermediate states. It reads the
// snapshot but does not change it; the members it writes only remember what was last sent.
void ResourcePointDecorator::OnUpdate(float /*dt*/)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const Data& d = m_data;
    if (!d.valid)
    {
        // Visibility is checked first so that the movie is told only when it has to change.
        if (IsVisible())
        {
            SetVisible(false);
        }
    }
    else
    {
        if (!IsVisible())
        {
            SetVisible(true);
        }
        // What each clip shows this frame; every clip is sent its final state once.
        bool showButton = false;
        bool showIcon = false;
        bool showStructureHealth = false;
        bool showNodeHealth = false;
        bool showIncome = false;
        // The node bar shows the entity's own health unless a construction replaces it below.
        float nodeProgress = d.health;

        // m_colourSent forces the first send, whatever m_lastColour starts with. Both bars share
        // one colour, so one remembered value serves them.
        if (!m_colourSent || d.barColour != m_lastColour)
        {
            for (SFProgressBar* bar : {m_structureHealth, m_nodeHealth})
            {
                if (bar != nullptr)
                {
                    bar->SetColour(d.barColour);
                }
            }
            m_colourSent = true;
            m_lastColour = d.barColour;
        }

        // Friendly when the viewer owns the point, or takes an unowned one.
        const bool allyDial = d.viewerOwned || (d.ownerTeam == Data::kNoTeam && d.capturedByViewer);
        const bool dialShown = IsCaptureMoving(d.pointState);
        SFProgressDial* dial = allyDial ? m_allyDial : m_enemyDial;
        // Each dial remembers its own progress. This has to be a reference, so that the assignment
        // after the send reaches the member of the dial in use.
        float& lastSent = allyDial ? m_allyDialProgress : m_enemyDialProgress;
        if (m_allyDial != nullptr)
        {
            // Both dials are set each frame, so that when the side changes the one used before is
            // hidden.
            m_allyDial->SetVisible(dialShown && allyDial);
        }
        if (m_enemyDial != nullptr)
        {
            m_enemyDial->SetVisible(dialShown && !allyDial);
        }
        if (dialShown && dial != nullptr)
        {
            const int32_t frame = TruncToInt(static_cast<float>(kDialFrames) * d.captureProgress);
            // Whole frames are compared, not fractions. If the dial had 100 frames, 0.504 and
            // 0.509 would both be frame 50 and send nothing, while 0.516 would move it to 51.
            if (frame != TruncToInt(static_cast<float>(kDialFrames) * lastSent))
            {
                // Movie frames count from 1, so a progress of 0 belongs to frame 1.
                SFCallSetFrame(dial->GetClipPath(), dial, frame + 1, false);
                lastSent = d.captureProgress;
            }
        }

        if (d.plainEntity)
        {
            // The other flags stay false, so a plain entity shows its health bar and nothing else
            // of the plate.
            showNodeHealth = true;
        }
        else
        {
            if (m_button != nullptr)
            {
                m_button->SetToggledOn(d.selected);
            }
            showButton = true;
            showIcon = d.resourceKind != Data::kNone;
            if (d.constructionHealthValid)
            {
                showNodeHealth = true;
                nodeProgress = d.constructionHealth;
            }
            // Refresh works out an income for an unowned point as well, but neither it nor the
            // structure's bar is shown until someone owns the point.
            if (d.ownerTeam != Data::kNoTeam)
            {
                // Free-for-all or not, the income shows to its owner and to observers
                // (who see either side's points).
                const bool writeIncome = d.viewerOwned || d.observer;
                // An income of 0 leaves the clip hidden, so no "+0" appears.
                if (writeIncome && d.income >= 1)
                {
                    char16_t number[kIncomeTextSize] = {};
                    char16_t text[kIncomeTextSize] = {};
                    Localizer::ConvertNumber2Localized(d.income, number, kIncomeTextSize);
                    // The number is localised first and then put in place of %1%, so 12 becomes
                    // "+12".
                    Localizer::FormatText(text, kIncomeTextSize, std::u16string_view(u"+%1%"),
                                          number);
                    if (m_income != nullptr)
                    {
                        m_income->SetText(text);
                    }
                    // The blueprint can still keep the income hidden, even though the text has
                    // been written.
                    showIncome = d.showIncome;
                }
                showStructureHealth = d.structureShown;
            }
            if (m_icon != nullptr)
            {
                if (const char* icon = ChooseIcon(d, HUDQueries::GetSetupGameType()))
                {
                    m_icon->SetImage(icon);
                }
            }
        }

        for (SFProgressBar* bar : {m_structureHealth, m_nodeHealth})
        {
            if (bar != nullptr)
            {
                // Only the node bar can stand for a construction. The structure bar gets the
                // health of what is already built.
                bar->SetProgress(bar == m_nodeHealth ? nodeProgress : d.health);
            }
        }
        const std::pair<SFWidget*, bool> shown[] = {
            {m_button, showButton},
            {m_icon, showIcon},
            {m_structureHealth, showStructureHealth},
            {m_nodeHealth, showNodeHealth},
            {m_income, showIncome},
        };
        for (const auto& [widget, visible] : shown)
        {
            if (widget != nullptr)
            {
                widget->SetVisible(visible);
            }
        }
    }

    // A drop from 0.8 to 0.6 plays the damage label on both clips. The test stands outside the
    // branches above and holds until a Refresh reads health that has not fallen further.
    if (d.previousHealth > d.health)
    {
        for (SFWidget* damage : {m_structureDamage, m_nodeDamage})
        {
            if (damage != nullptr)
            {
                SFCallSetFrameLabel(damage->GetClipPath(), damage, "damage", true);
            }
        }
    }
    // This runs with the lock held, and AdjustViewport takes the same mutex. The mutex is
    // recursive, so a nested lock on this thread does not block.
    UpdateViewport();
}

// Puts the bottom edge of the plate on a point halfway up the entity's box, scaled by the
// blueprint's decorator scale. The screen values are changed only when the anchor can be
// projected.
void ResourcePointDecorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight, float /*scale*/,
                                            int32_t& left, int32_t& top, int32_t& movieWidth,
                                            int32_t& movieHeight)
{
    Math::Vector3f anchor = GetAnchor();
    if (GetTarget().GetKind() == ConstUITarget::kEntity)
    {
        if (const UIEntity* entity = GetTarget().GetUIEntity())
        {
            const UIEntityState& state = entity->GetState();
            // A box from y = 0 to y = 6 lifts the anchor by 3. A target that is not an entity
            // keeps its plain anchor.
            anchor.y += (state.boundsMax.y - state.boundsMin.y) * 0.5f;
        }
    }
    float sx = 0.0f;
    float sy = 0.0f;
    if (!ProjectToScreen(anchor, sx, sy))
    {
        return;
    }
    float pointScale = -1.0f;
    {
        // The lock covers only the copy of the scale, not the placement that follows.
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        pointScale = m_data.scale;
    }
    // A scale still negative, as before the first Refresh, keeps the native size. The size has to
    // be settled before the position, which is worked out from it.
    if (pointScale >= 0.0f)
    {
        movieWidth = TruncToInt(static_cast<float>(movieWidth) * pointScale);
        movieHeight = TruncToInt(static_cast<float>(movieHeight) * pointScale);
    }
    left = CentredLeft(sx, cellWidth, movieWidth);
    top = BottomTop(sy, cellHeight, movieHeight);
}

// True while a box is being dragged or a target is being picked, when the plate must not take the
// mouse. A state machine that is null counts as idle.
bool ResourcePointDecorator::IsWorldViewBusy() const
{
    const ResourcePointUI ui = GetUI();
    return (ui.boxSelect != nullptr && ui.boxSelect->GetState() == BoxSelectSM::kDragging) ||
           (ui.targetPick != nullptr && ui.targetPick->IsActive());
}

bool ResourcePointDecorator::HitTest(float x, float y)
{
    // The hit test does not see its event. The movie manager marks the first button down at
    // its press, before the hit tests of that press run, and clears the mark at the release:
    // so a press (and the moves while the button is held) pass on to the world, where a drag
    // may begin, and the release is answered.
    const SFMovieManager* movies = SFMovieManager::Instance();
    if (movies != nullptr && movies->IsMouseButtonDown())
    {
        return false;
    }
    // The world view is asked before the movie's own shape test, so during a drag or a target pick
    // the plate lets the mouse through.
    return !IsWorldViewBusy() && SFMovie::HitTest(x, y);
}

// Makes the clicked point the whole selection. It returns true only when the selection was really
// changed; each earlier exit returns false and leaves the selection as it was.
bool ResourcePointDecorator::OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie,
                                          bool /*flag*/)
{
    // Only the release of the first button over the plate is a click.
    if (!hitThisMovie || event.device != Plat::InputDevice_Mouse ||
        event.type != Plat::InputEvent_KeyRelease || event.key != Plat::Key_MouseLeft ||
        IsWorldViewBusy())
    {
        return false;
    }
    uint32_t entityID = Entity::InvalidID;
    {
        // Only the id is copied under the lock. The selection and the world view are called after
        // its release, so their code does not run while this function holds it.
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        entityID = m_data.entityID;
    }
    if (entityID == Entity::InvalidID)
    {
        return false;
    }
    const ResourcePointUI ui = GetUI();
    // The stored id may belong to an entity that has gone since the last Refresh, so it is looked
    // up again at the click.
    const UIEntity* entity = ui.uiWorld != nullptr ? ui.uiWorld->FindUIEntity(entityID) : nullptr;
    if (entity == nullptr || ui.selection == nullptr)
    {
        return false;
    }
    // Clearing comes after all the checks, so a click that cannot be carried out does not cost the
    // player the current selection.
    ui.selection->ClearSelection();
    ui.selection->AddEntity(entity);
    if (ui.leaveModes)
    {
        // Ends the world view's input modes, so that a mode begun for the old selection does not
        // carry over to the new one.
        ui.leaveModes(WorldViewSM::kInputAll);
    }
    return true;
}

Decorator* CreateResourcePointDecorator()
{
    // The caller takes ownership of the new decorator.
    return new ResourcePointDecorator();
}
