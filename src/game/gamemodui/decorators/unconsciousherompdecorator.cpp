/*
 * Carries the state of a downed hero from the simulation to a clickable panel in two stages.
 * Refresh reads the entity into plain members, and OnUpdate later pushes those members into the
 * widgets without touching the simulation. Input goes the other way: the button callback sets a
 * flag, and the next Refresh consumes it, checks the cost and sends the command. Both stages can
 * show the movie, but only OnUpdate hides it.
 */
#include "game/gamemodui/decorators/unconsciousherompdecorator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/fastdelegate.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/constsquadpointer.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/selectionvisibility.h"
#include "game/gamemodui/uientity.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"

namespace
{
constexpr int32_t kResourceCount = 4;
constexpr int32_t kLastFrame = 100;

UnconsciousHeroMPDecorator::ResourceErrorHook& ErrorHook()
{
    // One hook serves every panel. It is built on first use, so it can be set before any decorator
    // exists.
    static UnconsciousHeroMPDecorator::ResourceErrorHook hook;
    return hook;
}

const Squad* FindSquad(uint32_t id)
{
    // An invalid id or a missing world gives null, so callers need only one check for a squad that
    // can't be found.
    return g_World != nullptr && id != Squad::InvalidID ? g_World->GetSquadFromID(id) : nullptr;
}

const SquadUIExtInfo* SquadUIInfo(const Squad* squad)
{
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    return blueprint != nullptr ? Query<SquadUIExtInfo>(*blueprint) : nullptr;
}

bool IsSurvivalActive()
{
    const BastionManager* bastion = BastionManager::Instance();
    return bastion != nullptr && bastion->IsActive();
}

// The player's killed and out-of-game flags.
bool StatusFlagsClear(const Player& player)
{
    return !player.IsKilled() && !player.IsOutOfGame();
}

// The widget is added to the movie before it is bound. The returned pointer is for use only; this
// class deletes none of its widgets.
template <class Widget>
Widget* Make(SFMovie* movie, const char* path, void* owner)
{
    auto* widget = new Widget(movie, path);
    movie->AddWidget(widget);
    widget->Bind(owner);
    return widget;
}
}  // namespace

bool IsUnconsciousHeroDecoratorShown(const Entity& entity, const Player* localPlayer)
{
    // The order of the tests matters: localPlayer is checked for null before its id and flags are
    // read. The squad lookup may give null, which CanReviveAnySquadMember then receives.
    return CampaignManager::Instance() == nullptr && !IsSurvivalActive() &&
           IsEntityAliveAndSpawned(&entity) && IsEntityUnconscious(&entity) &&
           localPlayer != nullptr && entity.GetOwnerID() == localPlayer->GetID() &&
           StatusFlagsClear(*localPlayer) &&
           CanReviveAnySquadMember(FindSquad(entity.GetSquadID()), false);
}

UnconsciousHeroMPDecorator::UnconsciousHeroMPDecorator() : RaisedBottomDecorator(kMoviePath, 1.0f)
{
    CreateWidgets();
}

UnconsciousHeroMPDecorator::UnconsciousHeroMPDecorator(GFxMovieView* view)
    : RaisedBottomDecorator(view, kMoviePath, 1.0f)
{
    CreateWidgets();
}

UnconsciousHeroMPDecorator::~UnconsciousHeroMPDecorator() = default;

void UnconsciousHeroMPDecorator::CreateWidgets()
{
    // Replaces the member's initial 0, so a press that arrives before the first refresh resolves
    // to no squad and sends nothing.
    m_squadId = Squad::InvalidID;
    // Hidden until a refresh finds the hero to show it for.
    SetVisibleQuiet(false);
    // Without a movie there are no clips to stand for: every widget stays null.
    if (!HasMovieView())
    {
        return;
    }
    m_button = Make<SFButton>(this, kButtonPath, this);
    // The delegate holds a plain pointer to this object, so the button must not call it after the
    // decorator is gone.
    m_button->SetPressDelegate(
        SFWidget::Press_Press,
        fastdelegate::MakeDelegate(this, &UnconsciousHeroMPDecorator::OnRevivePressed));
    m_priceText = Make<SFText>(this, kPricePath, this);
    m_progress = Make<SFProgressBar>(this, kProgressPath, this);
    m_icon = Make<SFImage>(this, kIconPath, this);
}

void UnconsciousHeroMPDecorator::SetResourceErrorHook(ResourceErrorHook hook)
{
    ErrorHook() = std::move(hook);
}

void UnconsciousHeroMPDecorator::OnRevivePressed(SFWidget* /*widget*/, const char* /*args*/)
{
    // Only noted here: the command is built at the next refresh, between simulation steps.
    m_reviveRequested = true;
}

void UnconsciousHeroMPDecorator::Refresh(const Entity* entity, const Player* localPlayer,
                                         CommandProxy* proxy)
{
    // Without an entity a pending press is dropped. The price, fraction and squad id keep their
    // last values, and the next OnUpdate hides the panel.
    if (entity == nullptr)
    {
        m_show = false;
        m_reviveRequested = false;
        return;
    }
    // The hero must be mirrored and shown to the selection as well.
    m_show = GetTarget().GetKind() == ConstUITarget::kEntity &&
             IsUIEntityShown(GetTarget().GetUIEntity()) &&
             IsUnconsciousHeroDecoratorShown(*entity, localPlayer);
    if (m_show && !IsVisible())
    {
        // The movie manager steps visible movies only: a hidden panel would never reach the
        // frame that shows it, so it comes back here.
        SetVisible(true);
    }
    m_price = GetEntityReviveCost(entity)[ResourceAmount::RK_Requisition];
    const HealthExt* health = QueryEntityExt0(entity);
    // Without a health extension the fraction is 0, which OnUpdate draws as a full bar.
    m_fraction = health != nullptr ? health->GetDepreciationProgress() : 0.0f;
    if (m_reviveRequested)
    {
        // The squad of the press is the one held since the last refresh.
        SubmitRevive(localPlayer, proxy);
    }
    // Cleared whether or not a command went out, so a press refused for lack of resources is not
    // tried again on later refreshes.
    m_reviveRequested = false;
    m_squadId = entity->GetSquadID();
    ReadIconName(*entity);
}

void UnconsciousHeroMPDecorator::SubmitRevive(const Player* localPlayer, CommandProxy* proxy) const
{
    const Squad* squad = FindSquad(m_squadId);
    if (squad == nullptr || localPlayer == nullptr || proxy == nullptr)
    {
        return;
    }
    // Taken from the squad at the time of sending, not from m_price, which comes from the hero
    // entity and holds just one resource.
    const ResourceAmount cost = GetSquadReviveCost(squad);
    const ResourceAmount held = proxy->GetPredictedResources();
    // The first short resource ends the attempt, so at most one error shows. With a cost of 100
    // requisition and 80 held, the hook gets 9109821 and nothing is sent; holding exactly 100
    // passes. The third resource has error 0, so a shortage there refuses the revive silently.
    for (int32_t i = 0; i < kResourceCount; ++i)
    {
        const auto kind = static_cast<size_t>(i);
        if (cost[kind] > held[kind])
        {
            if (kResourceErrors[i] != 0 && ErrorHook())
            {
                ErrorHook()(kResourceErrors[i]);
            }
            return;
        }
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_ResurrectHero, false, localPlayer, *localPlayer);
    SquadCustomData data;
    data.squad = ConstSquadPointer(squad);
    // The null test must come first because packing dereferences the command. If packing fails,
    // the unique_ptr frees the command; otherwise ownership moves to the proxy.
    if (command != nullptr && PackCustomData(*command, data))
    {
        proxy->SendPrepared(std::move(command));
    }
}

void UnconsciousHeroMPDecorator::ReadIconName(const Entity& entity)
{
    // Emptied first, so each way out without a name leaves an empty string, which OnUpdate takes
    // as the sign to hide the icon.
    m_iconName[0] = '\0';
    const SquadUIExtInfo* ui = SquadUIInfo(FindSquad(entity.GetSquadID()));
    if (ui == nullptr)
    {
        return;
    }
    const std::string& name = !ui->decoratorName.empty() ? ui->decoratorName : ui->iconName;
    if (!name.empty())
    {
        // No separator is put after the folder, so textureFolder must end in its own: "a/" and "b"
        // give "a/decorators/b_self". A result longer than 255 characters is cut and still
        // terminated.
        std::snprintf(m_iconName, sizeof(m_iconName), "%sdecorators/%s_self",
                      ui->textureFolder.c_str(), name.c_str());
    }
}

void UnconsciousHeroMPDecorator::OnUpdate(float /*dt*/)
{
    if (m_show)
    {
        if (m_progress != nullptr)
        {
            // The bar runs backwards from the fraction: 0.25 gives (1 - 0.25) * 100, frame 75.
            // Clamping handles values out of range and infinities, but a NaN passes through it, so
            // the next line tests for that before the cast, which would be undefined for NaN.
            const float frame = std::clamp((1.0f - m_fraction) * 100.0f, 0.0f, 100.0f);
            const int32_t shown = std::isfinite(frame) ? static_cast<int32_t>(frame) : kLastFrame;
            // The frame is sent only when the whole number changes; the initial -1 lies outside 0
            // to 100, so the first one is sent.
            if (shown != m_progressFrame)
            {
                m_progress->SetFrame(shown, false);
                m_progressFrame = shown;
            }
        }
        if (m_priceText != nullptr)
        {
            char16_t price[kPriceSize + 1] = {};
            // Rounded to the nearest whole number, so 49.6 shows as 50; a price that is not finite
            // shows as 0. If the conversion fails, the previous text stays.
            const float rounded = std::isfinite(m_price) ? std::round(m_price) : 0.0f;
            if (Localizer::ConvertNumber2Localized(static_cast<int32_t>(rounded), price,
                                                   kPriceSize + 1))
            {
                m_priceText->SetText(price);
            }
        }
        if (m_icon != nullptr)
        {
            if (m_iconName[0] != '\0')
            {
                m_icon->SetImage(m_iconName);
                m_icon->SetVisible(true);
            }
            else
            {
                m_icon->SetVisible(false);
            }
        }
        if (!IsVisible())
        {
            // Lays the movie out again, asks the manager for a relayout and reports the change.
            SetVisible(true);
        }
    }
    else if (IsVisible())
    {
        // Once hidden, the movie is no longer stepped, so it is Refresh that has to bring it back.
        SetVisible(false);
    }
    UpdateViewport();
}

bool UnconsciousHeroMPDecorator::HitTest(float /*x*/, float /*y*/)
{
    // The coordinates are ignored: the button's own mouse-over state decides, and a hidden panel
    // or button never takes the click.
    return m_show && m_button != nullptr && m_button->IsVisible() && m_button->GetMouseOver();
}
