#pragma once

// The selection panel's six core action buttons and what the five action bindings behind them
// share. `BindingCoreActions` owns the buttons: their icons, tooltips and presses, each press
// routed to the binding of its action through the host. The action bindings (halt, melee,
// attack ground, attack move, stance) each own the hot-key clip and text of their button,
// decide every frame whether the button shows and is enabled, and give their order through the
// context's command proxy. All of them act on the same squads: the local hero's squad in a
// survival game, else the sub-selection (with the advanced sub-selection on) or the selection.
//
// What the actions ask of the game about a squad beyond its owner's command availability goes
// through `CoreActionQueries`; the game's answers read the simulation between steps on the
// main thread. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/corvane/target/grouptemp.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/binding.h"

class Entity;
class Player;
class SFButton;
class SFText;
class SFWidget;
class Squad;
class World;
class WorldCommand;

namespace CoreActions
{
// World commands of the core actions, and the move the attack-move needs besides.
inline constexpr uint32_t kStop = 43;
inline constexpr uint32_t kMove = 44;
inline constexpr uint32_t kAttack = 48;
inline constexpr uint32_t kAttackMove = 52;
inline constexpr uint32_t kMelee = 70;
inline constexpr uint32_t kSetWeaponStance = 71;
// A command availability value that keeps a squad out of the command.
inline constexpr int32_t kUnavailable = 2;

// The six buttons, in the order the core-actions binding keeps them.
enum Button : int32_t
{
    Button_AttackMove = 0,  // core_btn04
    Button_AttackGround,    // core_btn02
    Button_Melee,           // core_btn01
    Button_Stop,            // core_btn00
    Button_Retreat,         // core_btn03
    Button_Stance,          // core_btn05
    Button_Count
};

// The clip path of a button ("/core_actions/core_btn0N").
const char* GetButtonPath(Button button);
}  // namespace CoreActions

// The game's answers the core actions need, one squad at a time. The defaults read the
// simulation; tests put answers of their own in place (SetCoreActionQueries).
class CoreActionQueries
{
public:
    virtual ~CoreActionQueries() = default;

    // Game-type bits 32 or 64.
    virtual bool IsSurvivalGame() const;
    // The setting "AdvancedSubSelection" is on.
    virtual bool IsAdvancedSubSelection() const;
    // The local player's hero squad in the world; null when it has none or it is gone.
    virtual const Squad* FindLocalHeroSquad(const World* world, const Player* localPlayer) const;

    // The squad conditions of each action, the owner's command availability aside.
    // A live spawned member, not held, not worshipping.
    virtual bool CanHalt(const Squad& squad) const;
    // And a ground-attack weapon.
    virtual bool CanAttackGround(const Squad& squad) const;
    // And a member with a melee extension.
    virtual bool CanMelee(const Squad& squad) const;
    // And an armed hardpoint, mobile, no member of default capability 1.
    virtual bool CanAttackMove(const Squad& squad) const;
    // A member may attack the entity, and the entity has an owner or is targetable.
    virtual bool MayAttackEntity(const Squad& squad, const Entity& entity) const;
    // A combat-stance extension, a live spawned member, a ranged and a melee weapon, not
    // worshipping.
    virtual bool CanChangeStance(const Squad& squad) const;
    // The squad's range stance (effective: as its abilities make it); false without a
    // combat-stance extension.
    virtual bool GetRangeStance(const Squad& squad, int32_t& stance) const;
    virtual bool GetEffectiveRangeStance(const Squad& squad, int32_t& stance) const;
    // False only when the squad's leading entity has a set-up weapon with a minimum range
    // above 0 and the point lies within it.
    virtual bool IsOutsideSetupWeaponMinRange(const Squad& squad,
                                              const Math::Vector3f& point) const;
    // The ground point under the pointer; false when not known.
    virtual bool GetHoveredPosition(Math::Vector3f& point) const;
    virtual void ClampPositionInsideWorld(Math::Vector3f& point) const;
};

// The queries in force: a test's, else the game's.
const CoreActionQueries& GetCoreActionQueries();
// Null restores the game's.
void SetCoreActionQueries(const CoreActionQueries* queries);

namespace CoreActions
{
// The local player the HUD's orders come from: the proxy's player; null for an observer.
const Player* GetLocalPlayer(const BindingUpdateContext& context);
// The owner's availability of the command is not 2 (an owner that keeps none has it).
bool IsCommandAvailable(const BindingUpdateContext& context, const Squad& squad, uint32_t code);
// The squads the actions act on (hero: the survival hero, null when none; survival: whether
// the game is one).
struct ActingSquads
{
    bool survival = false;
    const Squad* hero = nullptr;
    SquadGroupTemp squads;  // outside survival
};
ActingSquads CollectActingSquads(const BindingUpdateContext& context);
// The hero (survival) or the acting squads that pass `able`, in order.
SquadGroupTemp SelectAble(const ActingSquads& acting,
                          const std::function<bool(const Squad&)>& able);

// The eligibility predicates.
bool CanSquadHalt(const BindingUpdateContext& context, const Squad& squad);
bool CanSquadAttackGround(const BindingUpdateContext& context, const Squad& squad);
bool CanSquadMelee(const BindingUpdateContext& context, const Squad& squad);
bool CanSquadAttackMove(const BindingUpdateContext& context, const Squad& squad);
bool CanSquadAttackEntity(const BindingUpdateContext& context, const Squad& squad,
                          const Entity& entity);
bool CanSquadChangeStance(const BindingUpdateContext& context, const Squad& squad);

// Hands a built command with its custom data to the context's proxy (nothing without one).
void SubmitSquadCommand(const BindingUpdateContext& context, std::unique_ptr<WorldCommand> command);
// A squad command with single-target data (an empty target leaves it empty).
void SubmitSingleTargetCommand(const BindingUpdateContext& context, uint32_t code, bool queued,
                               const SquadGroupTemp& squads, const Target& target);
}  // namespace CoreActions

// The part the five action bindings share: their button's hot-key clip and text, the key by
// name, and the first steps of the activity test.
class BindingCoreAction : public Binding
{
public:
    // Binding
    void RefreshHotkeys() override;
    // Finds the hot-key clip and text of the button, then shows the key.
    bool Bind() override;
    // Releases the hot-key widgets (the base's end of targeting is the subclass's choice).
    void Unbind() override;

    CoreActions::Button GetButtonKind() const { return m_button; }
    SFWidget* GetHotkeyClip() const { return m_hotkeyClip; }
    SFText* GetHotkeyText() const { return m_hotkeyText; }

protected:
    BindingCoreAction(BindingHost* host, CoreActions::Button button, const char* keyName);

    // The core-actions binding's button of this action; null without it.
    SFButton* GetCoreButton() const;
    // The activity of the stop, melee, attack-ground and attack-move buttons: hidden, then
    // shown unless the selection may not be ordered; enabled by the first acting squad that
    // passes.
    bool IsActiveFor(const BindingUpdateContext& context,
                     bool (*predicate)(const BindingUpdateContext&, const Squad&));
    void ReleaseHotkeyWidgets();

private:
    CoreActions::Button m_button;
    const char* m_keyName;
    Dictionary::Key m_hotkeyPath;
    Dictionary::Key m_hotkeyTextPath;
    SFWidget* m_hotkeyClip = nullptr;
    SFText* m_hotkeyText = nullptr;
};

class BindingCoreActions : public Binding
{
public:
    explicit BindingCoreActions(BindingHost* host);

    // Binding
    // Requests the fifteen icon textures once.
    void Precache() override;
    // Always true.
    bool IsActive(const BindingUpdateContext& context) override;
    // Finds the six buttons: presses, state images, tooltips.
    bool Bind() override;
    void Unbind() override;

    // Null until bound or for a button the movie lacks.
    SFButton* GetButton(CoreActions::Button button) const;

    // The texture path of an icon name: "DATA:UI/Textures/ordovars/" + name, unless the name
    // holds ':'.
    static std::string GetIconTexturePath(const char* name);

private:
    // Presses (the argument-free ones): the targeting actions start targeting, the others
    // end any targeting and queue their binding's Execute.
    void OnPressed(CoreActions::Button button, SFWidget* widget, const char* argument);
    void OnAttackMovePressed(SFWidget* widget, const char* argument);
    void OnAttackGroundPressed(SFWidget* widget, const char* argument);
    void OnMeleePressed(SFWidget* widget, const char* argument);
    void OnStopPressed(SFWidget* widget, const char* argument);
    void OnRetreatPressed(SFWidget* widget, const char* argument);
    void OnStancePressed(SFWidget* widget, const char* argument);
    // The roll-over of the core buttons: silent.
    void OnRollOver(SFWidget* widget);

    std::array<SFButton*, CoreActions::Button_Count> m_buttons{};
    std::array<Dictionary::Key, CoreActions::Button_Count> m_paths;
};
