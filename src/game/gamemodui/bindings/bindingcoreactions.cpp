/*
 * Decides which squads can carry out the core orders, shows that on the six core buttons and sends
 * the orders as world commands. CoreActionQueries answers for a single squad and can be swapped
 * through SetCoreActionQueries; the CoreActions functions add command availability and gather the
 * acting squads. BindingCoreAction drives one button's visibility and enabled state, fetching the
 * button from the shared BindingCoreActions, which wires all six and turns a press into targeting
 * or a queued execute on the host.
 */
#include "game/gamemodui/bindings/bindingcoreactions.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/localizer/localizer.h"
#include "engine/util/systemconfig.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uikeys.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sftext.h"

namespace
{
// Not owned: an installed object must outlive its use here, until it is replaced or cleared with
// null.
const CoreActionQueries* g_queries = nullptr;

// Indexed by CoreActions::Button, as are kLooks and the tables in Bind and OnPressed, so a change
// of order must be made in all of them. The numbers in the paths follow a different order: the
// first entry is core_btn04.
constexpr const char* kButtonPaths[CoreActions::Button_Count] = {
    "/core_actions/core_btn04", "/core_actions/core_btn02", "/core_actions/core_btn01",
    "/core_actions/core_btn00", "/core_actions/core_btn03", "/core_actions/core_btn05",
};

// The icons of the buttons (up and disabled, over, down) and their tooltip texts; the stance
// button's pictures are the movie's own.
struct ButtonLook
{
    // A null icon tells Bind to leave all the state pictures alone.
    const char* icon;
    const char* over;
    const char* down;
    // String ids, which Bind looks up in the localizer for the tooltip's first and third texts.
    uint32_t title;
    uint32_t extra;
};
constexpr ButtonLook kLooks[CoreActions::Button_Count] = {
    {"icon_movement/attack_move", "icon_movement/attack_move_over",
     "icon_movement/attack_move_down", 9100828, 9100829},
    {"icon_movement/attack_grnd", "icon_movement/attack_grnd_over",
     "icon_movement/attack_grnd_down", 9100832, 9100833},
    {"icon_movement/melee", "icon_movement/melee_over", "icon_movement/melee_down", 9100830,
     9100831},
    {"icon_movement/stop", "icon_movement/stop_over", "icon_movement/stop_down", 9100834, 9100835},
    {"icon_movement/retreat", "icon_movement/retreat_over", "icon_movement/retreat_down", 9100836,
     9100837},
    {nullptr, nullptr, nullptr, 9129575, 9129576},
};

bool IsHeld(const Squad& squad)
{
    return IsSquadInHold(&squad);
}

bool HasLiveSpawnedMember(const Squad& squad)
{
    return IsAnySquadMemberAliveAndSpawned(&squad);
}

// Neither held nor worshipping, with a live spawned member.
bool IsFreeToAct(const Squad& squad)
{
    return HasLiveSpawnedMember(squad) && !IsHeld(squad) && !IsSquadInWorshipState(&squad);
}

// One member with any of the three weapon kinds makes the whole squad count as armed.
bool HasArmedHardpoint(const Squad& squad)
{
    return AnySquadMember(&squad, false,
                          [](const Entity* member)
                          {
                              return EntityHasPrimaryWeapon(member) ||
                                     EntityHasRangedWeapon(member) || EntityHasMeleeWeapon(member);
                          });
}

// The first alive and spawned member.
const Entity* LeadingEntity(const Squad& squad)
{
    // The list may hold members that are dead or not spawned yet, so the first slot need not be
    // the leader: with a dead member in slot 0 and a live one in slot 1, slot 1 is returned.
    const size_t size = GetSquadMemberListSize(&squad);
    for (size_t index = 0; index < size; ++index)
    {
        const Entity* member = GetSquadMemberAt(&squad, index, true);
        if (member != nullptr && member->IsAliveAndSpawned())
        {
            return member;
        }
    }
    return nullptr;
}

// The cast also gives null when the field is empty or holds another kind of binding, so callers
// need only one null test.
BindingCoreActions* FindCoreActions(BindingHost* host)
{
    return host != nullptr ? dynamic_cast<BindingCoreActions*>(
                                 host->GetFieldBinding(BindingHostField::CoreActions))
                           : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Queries

bool CoreActionQueries::IsSurvivalGame() const
{
    return (ModMatchRules::Instance().GetGameType() & ModSetup::kSurvivalTypes) != 0;
}

bool CoreActionQueries::IsAdvancedSubSelection() const
{
    // The initialisation test must stay first, because Instance is used only once the
    // configuration exists. Before that the option counts as off.
    return SystemConfig::IsInitialized() &&
           SystemConfig::Instance().GetSetting(GetUIKeys().advancedSubSelection) > 0;
}

const Squad* CoreActionQueries::FindLocalHeroSquad(const World* world,
                                                   const Player* localPlayer) const
{
    return HUDQueries::FindLocalHeroSquad(world, localPlayer);
}

bool CoreActionQueries::CanHalt(const Squad& squad) const
{
    return IsFreeToAct(squad);
}

bool CoreActionQueries::CanAttackGround(const Squad& squad) const
{
    // The leading :: names the global simulation query, not the CoreActions predicate of the same
    // name, which itself calls this method.
    return IsFreeToAct(squad) && ::CanSquadAttackGround(&squad);
}

bool CoreActionQueries::CanMelee(const Squad& squad) const
{
    return DoesSquadHaveMeleeMember(&squad) && IsFreeToAct(squad);
}

bool CoreActionQueries::CanAttackMove(const Squad& squad) const
{
    // The two member tests work in opposite directions: one armed member is enough to allow the
    // order, while one member with this capability forbids it for the whole squad.
    const bool capabilityOne = AnySquadMember(
        &squad, false, [](const Entity* member) { return IsEntityDefaultCapabilityOne(member); });
    return IsFreeToAct(squad) && HasArmedHardpoint(squad) && IsSquadMobile(&squad, true) &&
           !capabilityOne;
}

bool CoreActionQueries::MayAttackEntity(const Squad& squad, const Entity& entity) const
{
    const bool anyMember =
        AnySquadMember(&squad, false,
                       [&entity](const Entity* member)
                       { return IsValidAttackTarget(&entity, member, true, true, true); });
    // One member that may attack the entity is enough; the others need not be able to.
    if (!anyMember)
    {
        return false;
    }
    // An entity owned by a player needs no further test. One without a valid owner must be marked
    // targetable in its blueprint's health data, and a missing blueprint or missing health data
    // refuses the attack.
    if (Player::IsValidID(entity.GetOwnerID()))
    {
        return true;
    }
    const HealthExtInfo* health =
        entity.GetBlueprint() != nullptr ? QueryHealthExtInfo(*entity.GetBlueprint()) : nullptr;
    return health != nullptr && health->targetable;
}

bool CoreActionQueries::CanChangeStance(const Squad& squad) const
{
    // The ranged and the melee weapon may belong to different members. IsFreeToAct is not used
    // here because it would also refuse a held squad, which may still change its stance.
    return GetSquadCombatStance(&squad) != nullptr && HasLiveSpawnedMember(squad) &&
           SquadHasRangedWeaponMember(&squad) && SquadHasMeleeWeaponMember(&squad) &&
           !IsSquadInWorshipState(&squad);
}

// On false the stance is left untouched, so callers must check the result before they read it.
// GetEffectiveRangeStance works the same way.
bool CoreActionQueries::GetRangeStance(const Squad& squad, int32_t& stance) const
{
    const SquadCombatStanceExt* ext = GetSquadCombatStance(&squad);
    if (ext == nullptr)
    {
        return false;
    }
    stance = ext->GetRangeStance();
    return true;
}

bool CoreActionQueries::GetEffectiveRangeStance(const Squad& squad, int32_t& stance) const
{
    const SquadCombatStanceExt* ext = GetSquadCombatStance(&squad);
    if (ext == nullptr)
    {
        return false;
    }
    stance = ext->GetEffectiveRangeStance();
    return true;
}

bool CoreActionQueries::IsOutsideSetupWeaponMinRange(const Squad& squad,
                                                     const Math::Vector3f& point) const
{
    // Only the leading member is measured, with its own weapons and position. Without a leader or
    // a combat extension there is no minimum range to break, so the point is accepted.
    const Entity* leader = LeadingEntity(squad);
    const CombatExt* combat = leader != nullptr ? CombatExt::Of(*leader) : nullptr;
    if (combat == nullptr)
    {
        return true;
    }
    for (const Weapon* weapon : combat->GetActiveWeapons())
    {
        const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
        // Weapons without a setup are passed over; the first one that has it decides alone, and
        // later weapons are not looked at.
        if (bag == nullptr || !bag->HasSetup())
        {
            continue;
        }
        const float minimum = weapon->GetMinRange();
        if (minimum <= 0.0f)
        {
            return true;
        }
        const Math::Vector3f offset = point - leader->GetPosition();
        // Comparing squares avoids a square root. With a minimum of 10 and a point 6 and 8 away
        // along two axes, 100 >= 100 holds, so a point exactly at the minimum counts as outside.
        return Math::LengthSq(offset) >= minimum * minimum;
    }
    return true;
}

// Reports that no position is known and leaves the point as it was, so callers must test the
// result before using it.
bool CoreActionQueries::GetHoveredPosition(Math::Vector3f& /*point*/) const
{
    return false;
}

void CoreActionQueries::ClampPositionInsideWorld(Math::Vector3f& point) const
{
    GroundDynamicsUtils::ClampPositionInsideWorld(point);
}

const CoreActionQueries& GetCoreActionQueries()
{
    static const CoreActionQueries game;
    // The installed object is looked up on every call, so a swap takes effect at the next one.
    // Don't keep the reference across a swap.
    return g_queries != nullptr ? *g_queries : game;
}

void SetCoreActionQueries(const CoreActionQueries* queries)
{
    g_queries = queries;
}

// ---------------------------------------------------------------------------------------------
// Acting squads, predicates and orders

namespace CoreActions
{
const char* GetButtonPath(Button button)
{
    // The range test keeps Button_Count and negative values off the table. The fallback must not
    // be null, because the BindingCoreAction constructor builds a std::string from it.
    return button >= 0 && button < Button_Count ? kButtonPaths[button] : "";
}

const Player* GetLocalPlayer(const BindingUpdateContext& context)
{
    // The player comes from the command proxy, not from the context's own local player; a null
    // proxy or one of another type gives null.
    const auto* proxy = dynamic_cast<const CommandProxy*>(context.GetProxy());
    return proxy != nullptr ? proxy->GetPlayer() : nullptr;
}

bool IsCommandAvailable(const BindingUpdateContext& context, const Squad& squad, uint32_t code)
{
    const World* world = context.GetWorld();
    const auto* owner =
        world != nullptr
            ? dynamic_cast<const ModPlayer*>(world->GetPlayerFromID(squad.GetOwnerID()))
            : nullptr;
    // Only an explicit kUnavailable blocks the order. The squad's own owner is asked, and an owner
    // that is not found, or is not a ModPlayer, does not block it.
    return owner == nullptr ||
           owner->GetCommandAvailability(static_cast<int32_t>(code)) != kUnavailable;
}

ActingSquads CollectActingSquads(const BindingUpdateContext& context)
{
    const CoreActionQueries& queries = GetCoreActionQueries();
    ActingSquads acting;
    acting.survival = queries.IsSurvivalGame();
    // In a survival game the selection is ignored: only the hero acts, and it may be null, while
    // squads stays empty. Callers must check the flag to know which of the two to read.
    if (acting.survival)
    {
        acting.hero = queries.FindLocalHeroSquad(context.GetWorld(), GetLocalPlayer(context));
        return acting;
    }
    // With advanced sub-selection only the active squads act, otherwise the whole selection.
    acting.squads =
        queries.IsAdvancedSubSelection() ? context.GetActiveSquads() : context.GetSelectedSquads();
    return acting;
}

// Returns the acting squads that pass the test, in their own order and without null entries. In a
// survival game that is the hero alone or nothing.
SquadGroupTemp SelectAble(const ActingSquads& acting, const std::function<bool(const Squad&)>& able)
{
    SquadGroupTemp squads;
    if (acting.survival)
    {
        if (acting.hero != nullptr && able(*acting.hero))
        {
            squads.push_back(const_cast<Squad*>(acting.hero));
        }
        return squads;
    }
    for (Squad* squad : acting.squads)
    {
        if (squad != nullptr && able(*squad))
        {
            squads.push_back(squad);
        }
    }
    return squads;
}

bool CanSquadHalt(const BindingUpdateContext& context, const Squad& squad)
{
    return IsCommandAvailable(context, squad, kStop) && GetCoreActionQueries().CanHalt(squad);
}

bool CanSquadAttackGround(const BindingUpdateContext& context, const Squad& squad)
{
    return IsCommandAvailable(context, squad, kAttack) &&
           GetCoreActionQueries().CanAttackGround(squad);
}

bool CanSquadMelee(const BindingUpdateContext& context, const Squad& squad)
{
    // Melee needs the attack command as well as its own, so an owner whose attack command is
    // unavailable cannot order melee even while kMelee itself is available.
    return IsCommandAvailable(context, squad, kMelee) &&
           IsCommandAvailable(context, squad, kAttack) && GetCoreActionQueries().CanMelee(squad);
}

bool CanSquadAttackMove(const BindingUpdateContext& context, const Squad& squad)
{
    // Attack and move must both be available, since the order does both.
    return IsCommandAvailable(context, squad, kAttack) &&
           IsCommandAvailable(context, squad, kMove) && GetCoreActionQueries().CanAttackMove(squad);
}

bool CanSquadAttackEntity(const BindingUpdateContext& context, const Squad& squad,
                          const Entity& entity)
{
    // Takes over every condition of attack-move, mobility included, so a squad that cannot move
    // fails here whatever the target is.
    return CanSquadAttackMove(context, squad) &&
           GetCoreActionQueries().MayAttackEntity(squad, entity);
}

bool CanSquadChangeStance(const BindingUpdateContext& context, const Squad& squad)
{
    const CoreActionQueries& queries = GetCoreActionQueries();
    // Outside survival games the local player must be able to command the selection; in them that
    // is not asked. No command code is checked in either case.
    return (queries.IsSurvivalGame() || context.CanCommand()) && queries.CanChangeStance(squad);
}

void SubmitSquadCommand(const BindingUpdateContext& context, std::unique_ptr<WorldCommand> command)
{
    CommandIssueProxy* proxy = context.GetProxy();
    // Without a proxy the command is destroyed on return. Otherwise its ownership passes to the
    // proxy.
    if (proxy == nullptr || command == nullptr)
    {
        return;
    }
    proxy->SendPrepared(std::move(command));
}

void SubmitSingleTargetCommand(const BindingUpdateContext& context, uint32_t code, bool queued,
                               const SquadGroupTemp& squads, const Target& target)
{
    // Tested before a command is built, so an order without squads never reaches the proxy.
    if (context.GetProxy() == nullptr || squads.empty())
    {
        return;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquads(code, queued, GetLocalPlayer(context), squads);
    if (command == nullptr)
    {
        return;
    }
    // The target has to be written before the hand-over, because the move in the next statement
    // leaves this pointer empty.
    SingleTargetData(target).Write(*command);
    SubmitSquadCommand(context, std::move(command));
}
}  // namespace CoreActions

// ---------------------------------------------------------------------------------------------
// BindingCoreAction

BindingCoreAction::BindingCoreAction(BindingHost* host, CoreActions::Button button,
                                     const char* keyName)
    : Binding(host), m_button(button), m_keyName(keyName)
{
    // The hot key text lies inside the hot key clip, and both lie below the button's own path. The
    // keys are made once here and used again by each Bind.
    const std::string path = CoreActions::GetButtonPath(button);
    m_hotkeyPath = Dictionary::Instance().GetKey((path + "/hotkey").c_str());
    m_hotkeyTextPath = Dictionary::Instance().GetKey((path + "/hotkey/hotkey_text").c_str());
}

void BindingCoreAction::RefreshHotkeys()
{
    SetHotkey(m_keyName);
    // The text widget is there only while bound, but the hot key is set either way. That is why
    // Bind calls this again once it has found the widget.
    if (m_hotkeyText != nullptr)
    {
        m_hotkeyText->SetText(GetPrimaryHotkey().displayText.c_str());
    }
}

bool BindingCoreAction::Bind()
{
    FindWidget(m_hotkeyPath, m_hotkeyClip);
    FindText(m_hotkeyTextPath, m_hotkeyText);
    RefreshHotkeys();
    return true;
}

void BindingCoreAction::Unbind()
{
    ReleaseHotkeyWidgets();
}

void BindingCoreAction::ReleaseHotkeyWidgets()
{
    ReleaseWidget(m_hotkeyClip);
    ReleaseWidget(m_hotkeyText);
}

// Null without the shared binding or its button. IsActiveFor still works out its result then and
// only leaves the button calls out.
SFButton* BindingCoreAction::GetCoreButton() const
{
    const BindingCoreActions* core = FindCoreActions(GetHost());
    return core != nullptr ? core->GetButton(m_button) : nullptr;
}

bool BindingCoreAction::IsActiveFor(const BindingUpdateContext& context,
                                    bool (*predicate)(const BindingUpdateContext&, const Squad&))
{
    // The button's state is worked out first and set once, so that an unchanged button costs
    // the movie no call.
    SFButton* button = GetCoreButton();
    const bool survival = GetCoreActionQueries().IsSurvivalGame();
    // A selected entity hides the button in survival games too; only the right to command is
    // waived there.
    const bool shown = (survival || context.CanCommand()) && context.GetSelectedEntity() == nullptr;
    if (button != nullptr)
    {
        button->SetVisible(shown);
    }
    if (!shown)
    {
        return false;
    }
    // Enabled by the first squad that passes, disabled when all fail; without a squad (or a
    // hero) the enabled state stays as it was.
    bool able = false;
    // Separates "no squad to ask" from "every squad refused", which both leave able false. Only
    // the second may disable the button.
    bool asked = false;
    const CoreActions::ActingSquads acting = CoreActions::CollectActingSquads(context);
    if (acting.survival)
    {
        asked = acting.hero != nullptr;
        able = asked && predicate(context, *acting.hero);
    }
    else
    {
        for (const Squad* squad : acting.squads)
        {
            if (squad == nullptr)
            {
                continue;
            }
            asked = true;
            // With three squads of which only the second passes, the loop ends at the second and
            // the button is enabled. The order itself has to leave out the squads that cannot act,
            // as SelectAble does.
            if (predicate(context, *squad))
            {
                able = true;
                break;
            }
        }
    }
    if (button != nullptr && asked)
    {
        button->SetEnabled(able);
    }
    // With nobody to ask this is false, so the binding is inactive even though its button keeps
    // its enabled state.
    return able;
}

// ---------------------------------------------------------------------------------------------
// BindingCoreActions

BindingCoreActions::BindingCoreActions(BindingHost* host) : Binding(host)
{
    for (int32_t i = 0; i < CoreActions::Button_Count; ++i)
    {
        // The keys are kept, so Bind can run again without looking up the path strings.
        m_paths[static_cast<size_t>(i)] = Dictionary::Instance().GetKey(kButtonPaths[i]);
    }
}

std::string BindingCoreActions::GetIconTexturePath(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    // A name with a colon already carries its root and is returned unchanged. "icon_movement/stop"
    // has none and becomes "DATA:UI/Textures/ordovars/icon_movement/stop".
    if (text.find(':') != std::string::npos)
    {
        return text;
    }
    return "DATA:UI/Textures/ordovars/" + text;
}

void BindingCoreActions::Precache()
{
    for (const ButtonLook& look : kLooks)
    {
        for (const char* name : {look.icon, look.over, look.down})
        {
            // The stance button has no pictures of its own here, so its null names are skipped.
            if (name != nullptr)
            {
                SFMovieLoader::PrecacheImage(GetIconTexturePath(name).c_str());
            }
        }
    }
}

bool BindingCoreActions::IsActive(const BindingUpdateContext& /*context*/)
{
    // Active whatever is selected, because the BindingCoreAction bindings reach their buttons
    // through this one.
    return true;
}

bool BindingCoreActions::Bind()
{
    using Handler = void (BindingCoreActions::*)(SFWidget*, const char*);
    // In the order of CoreActions::Button, since the loop uses one index for the buttons, paths,
    // handlers and looks.
    constexpr Handler kHandlers[CoreActions::Button_Count] = {
        &BindingCoreActions::OnAttackMovePressed, &BindingCoreActions::OnAttackGroundPressed,
        &BindingCoreActions::OnMeleePressed,      &BindingCoreActions::OnStopPressed,
        &BindingCoreActions::OnRetreatPressed,    &BindingCoreActions::OnStancePressed,
    };
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        SFButton*& button = m_buttons[i];
        // A button missing from the movie is skipped, and the rest are still wired.
        if (!FindButton(m_paths[i], button))
        {
            continue;
        }
        // The order starts when the button goes down, not on its release.
        button->SetPressDelegate(SFWidget::Press_Press,
                                 fastdelegate::MakeDelegate(this, kHandlers[i]));
        button->SetHoverDelegate(SFWidget::Hover_RollOver,
                                 fastdelegate::MakeDelegate(this, &BindingCoreActions::OnRollOver));
        const ButtonLook& look = kLooks[i];
        if (look.icon != nullptr)
        {
            button->SetStateImage(SFButton::State_Up, look.icon);
            button->SetStateImage(SFButton::State_Over, look.over);
            button->SetStateImage(SFButton::State_Down, look.down);
            button->SetStateImage(SFButton::State_Disabled, look.icon);
        }
        SFTooltipInfo& tooltip = button->GetTooltip();
        // The strings are kept in locals so that the pointers from c_str stay valid during the
        // calls below.
        const LocString title = Localizer::GetString(look.title);
        const LocString extra = Localizer::GetString(look.extra);
        tooltip.SetText1(title.c_str());
        tooltip.SetText2(nullptr);
        tooltip.SetText3(extra.c_str());
    }
    return true;
}

void BindingCoreActions::Unbind()
{
    for (SFButton*& button : m_buttons)
    {
        ReleaseWidget(button);
    }
    Binding::Unbind();
}

SFButton* BindingCoreActions::GetButton(CoreActions::Button button) const
{
    return button >= 0 && button < CoreActions::Button_Count
               ? m_buttons[static_cast<size_t>(button)]
               : nullptr;
}

void BindingCoreActions::OnPressed(CoreActions::Button button, SFWidget* widget,
                                   const char* argument)
{
    BindingHost* host = GetHost();
    if (host == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    // Which host field holds the binding that carries out each button's order, again in the order
    // of CoreActions::Button.
    static constexpr BindingHostField kFields[CoreActions::Button_Count] = {
        BindingHostField::AttackMove,    BindingHostField::AttackGround,
        BindingHostField::AttackMelee,   BindingHostField::Halt,
        BindingHostField::RetreatButton, BindingHostField::StanceChange,
    };
    Binding* target = host->GetFieldBinding(kFields[button]);
    // Attack-move, attack-ground and melee still need a target, so their binding takes over
    // targeting and the order waits for it. Stop, retreat and stance need none and are queued to
    // execute.
    switch (button)
    {
        case CoreActions::Button_AttackMove:
        case CoreActions::Button_AttackGround:
        case CoreActions::Button_Melee:
            // A binding the factory did not make leaves targeting as it is.
            if (target != nullptr)
            {
                host->SetTargetingBinding(target);
            }
            break;
        default:
            // Comes before the queued order and happens even when no binding exists for it, so
            // pressing stop during an attack-move targeting ends that targeting first.
            host->CancelTargeting();
            if (target != nullptr)
            {
                host->QueueExecute(target);
            }
            break;
    }
}

// Each button has its own handler because the press delegate passes only the widget and the
// argument, not which core button was pressed.
void BindingCoreActions::OnAttackMovePressed(SFWidget* widget, const char* argument)
{
    OnPressed(CoreActions::Button_AttackMove, widget, argument);
}

void BindingCoreActions::OnAttackGroundPressed(SFWidget* widget, const char* argument)
{
    OnPressed(CoreActions::Button_AttackGround, widget, argument);
}

void BindingCoreActions::OnMeleePressed(SFWidget* widget, const char* argument)
{
    OnPressed(CoreActions::Button_Melee, widget, argument);
}

void BindingCoreActions::OnStopPressed(SFWidget* widget, const char* argument)
{
    OnPressed(CoreActions::Button_Stop, widget, argument);
}

void BindingCoreActions::OnRetreatPressed(SFWidget* widget, const char* argument)
{
    OnPressed(CoreActions::Button_Retreat, widget, argument);
}

void BindingCoreActions::OnStancePressed(SFWidget* widget, const char* argument)
{
    OnPressed(CoreActions::Button_Stance, widget, argument);
}

void BindingCoreActions::OnRollOver(SFWidget* /*widget*/) {}
