#pragma once

// The command button of one ability: the ability's blueprint group, the owners that have it
// (entities, squads or players, one button however many there are) and whether the game is a
// survival game. It shows the ability's icon, tooltip, costs, recharge and limit-break meter in
// its slot, chooses which owner casts, and turns a press into ability commands through the
// command proxy: at once for untargeted abilities, otherwise through targeting, collecting up
// to five targets (each with a direction point for directional abilities) and then one command
// per usable caster. Owners, casters and targets are held by id and resolved at each use, so
// one that vanished between the click and the command is skipped. The ability-button manager
// fills the fields every frame. Its sort key puts the ability group's number in the low 16
// bits, so that abilities of one preferred slot keep one order. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemodui/bindings/bindingcommandbutton.h"

class AbilityBag;
class Prerequisite;
class PropertyBagGroup;
class Squad;
class TerrainActorQueue;

class BindingAbilityButton : public BindingCommandButton
{
public:
    using Owners = std::vector<ConstOwnerPointer>;
    static constexpr int32_t kMaxTargets = 5;

    // Targeting phases
    enum Phase : int32_t
    {
        Phase_Idle = 0,
        Phase_ChooseTarget = 1,
        Phase_ChooseDirection = 2,
        Phase_Issue = 3,
    };

    BindingAbilityButton(int32_t slot, BindingHost* host, const char* format);
    ~BindingAbilityButton() override;

    // BindingCommandButton: preferred slot high, the ability group's number low.
    uint32_t GetSortKey() const override;
    // The hot-key name of the ability's UI info; "" without blueprint.
    const char* GetHotkeyName() const override;
    // With a valid caster that is no player, for an untargeted ability with a range: the
    // maximum-range circle.
    void OnRollOver(SFWidget* widget) override;
    // Unless targeting: the range circles go.
    void OnRollOut(SFWidget* widget) override;

    // Binding
    // A local player and ability data; a selection that takes no orders only for player
    // owned buttons, survival games and retreat-castable abilities of a retreating selection;
    // then some live owner the ability is available to.
    bool IsActive(const BindingUpdateContext& context) override;
    // The button of the slot with the ability's icon and tooltip texts.
    bool Bind() override;
    void Update(const BindingUpdateContext& context) override;
    // Reports a refusal, or casts at once, or, for a targeted ability, begins targeting.
    void Execute(const BindingUpdateContext& context) override;
    void BeginTargeting() override;
    void UpdateTargetCursor(const BindingUpdateContext& context) override;
    bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                        uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld) override;
    void EndTargeting() override;

    // Fields the manager sets
    const PropertyBagGroup* GetAbility() const { return m_ability; }
    // A change of ability forgets what the button showed of the last one.
    void SetAbility(const PropertyBagGroup* ability);
    const Owners& GetOwners() const { return m_owners; }
    // A list that differs from the current one replaces it, recomputes whether a player owns
    // the ability and restarts the recharge display.
    void SetOwners(const Owners& owners);
    bool IsBastion() const { return m_bastion; }
    void SetBastion(bool bastion) { m_bastion = bastion; }

    // Where the pointer is in the world while targeting: the ground point and the entity under
    // it (0 none); false when not known. Default: the core actions' hovered ground point.
    using HoverSource = std::function<bool(Math::Vector3f& position, uint32_t& entityId)>;
    void SetHoverSource(HoverSource source) { m_hoverSource = std::move(source); }

    // The UI selection's sub-selection mode: set, the sub-selected squads cast; clear, every
    // selected squad. The source answers false when there is no UI selection (then the
    // sub-selected squads cast). Default: the match interface's selection.
    using SubSelectionModeSource = std::function<bool(bool& subSelectionMode)>;
    void SetSubSelectionModeSource(SubSelectionModeSource source)
    {
        m_subSelectionModeSource = std::move(source);
    }

    // The terrain actions that carry the targeting reticules (the game session's queue; set by
    // the in-game UI while a match runs, null for none: no reticules are shown).
    static void SetReticuleQueue(TerrainActorQueue* queue);
    static TerrainActorQueue* GetReticuleQueue();
    // The reticule actions running now (0 none): at the cursor, and at each chosen target.
    uint32_t GetCursorReticule() const { return m_cursorReticule; }
    uint32_t GetTargetReticule(int32_t index) const { return m_targetReticules[Clamp(index)]; }

    // How the button plays its UI sounds; default PlayHUDSound.
    using SoundPlayer = std::function<void(const char* name)>;
    void SetSoundPlayer(SoundPlayer player) { m_soundPlayer = std::move(player); }

    // State (read by tests)
    bool IsPlayerOwned() const { return m_playerOwned; }
    // The toggled clip shows: by the button's toggled state, or held by this button while
    // the button is disabled.
    bool IsToggledClipShown() const;
    const ConstOwnerPointer& GetChosenCaster() const { return m_chosenCaster; }
    const std::vector<ConstOwnerPointer>& GetUsableCasters() const { return m_usableCasters; }
    int32_t GetPhase() const { return m_phase; }
    int32_t GetChosenCount() const { return m_chosenCount; }
    int32_t GetRemainingTargets() const { return m_remaining; }
    const Target& GetChosenTarget(int32_t index) const { return m_targets[Clamp(index)]; }
    const Target& GetDirectionPoint(int32_t index) const { return m_directions[Clamp(index)]; }

    // The picks of targeting, by phase (pick, direction, issue); public for the host's
    // OnTargetPicked and for tests. `entityId` 0 is no entity.
    bool ChooseTarget(const BindingUpdateContext& context, const Math::Vector3f& position,
                      uint32_t entityId);
    bool ChooseDirection(const Math::Vector3f& position);
    bool IssueCommands(const BindingUpdateContext& context);

private:
    static size_t Clamp(int32_t index)
    {
        return static_cast<size_t>(index < 0 ? 0
                                             : (index >= kMaxTargets ? kMaxTargets - 1 : index));
    }
    const AbilityBag* GetBag() const;
    // The owner to show and cast with, and its reasons; the chosen caster stays empty when
    // none fits.
    void ChooseCaster(const BindingUpdateContext& context, UseReasonList& reasons);
    // The owners that can use the ability now.
    void CollectCasters(const BindingUpdateContext& context);
    bool CanUse(const BindingUpdateContext& context, const ConstOwnerPointer& owner,
                UseReasonList& reasons) const;
    // The chosen caster still exists.
    bool IsCasterValid() const;
    void UpdateCosts(const BindingUpdateContext& context);
    void UpdateToggled(bool enabled);
    // The tooltip's requirement text from the requirements the chosen caster does not meet,
    // written when their number changed.
    void UpdateRequirementText();
    // The range circles around the caster (or the first target of a proxy cast) and, while
    // choosing a direction, the arrow from the current target to `position`.
    void UpdateIndicators(const Math::Vector3f& position);
    void CreateRangeIndicators();
    // The candidate target under the cursor.
    Target BuildTarget(const BindingUpdateContext& context, const Math::Vector3f& position,
                       uint32_t entityId) const;
    // Whether the proxy accepts the chosen targets followed by `candidate` for the caster.
    bool AcceptsTarget(const BindingUpdateContext& context, const Target& candidate) const;
    void SetCursorName(const char* name);
    // The squad under the pointer on the HUD (squad tabs, then mini portraits, then the unit
    // portrait, a later one winning), only with members; null for none.
    const Squad* FindHoveredSquad(const BindingUpdateContext& context) const;
    // The cursor reticule (started anew when its key changes) and the targets' reticules.
    void UpdateReticules(const BindingUpdateContext& context, bool valid);
    // The point raised to the highest ground within the ability's reticule height radius,
    // when that ground is higher.
    Math::Vector3f RaisedToGround(const BindingUpdateContext& context,
                                  const Math::Vector3f& point) const;
    // Whether the casters are every selected squad rather than the sub-selected ones.
    bool CastersFromWholeSelection() const;
    // A squad caster reaches the point (always true for other casters).
    bool CasterReaches(const Math::Vector3f& point) const;
    void StartTargetReticule(int32_t index, const Target& target);
    void StopReticules();
    void PlaySound(const char* name) const;
    void ResetTargets();
    bool IsProxyCast() const;
    bool IsDirectional() const;
    // True when this button is the host's targeting binding.
    bool IsTargeting() const;

    const PropertyBagGroup* m_ability = nullptr;
    Owners m_owners;
    bool m_bastion = false;
    bool m_playerOwned = false;
    std::vector<ConstOwnerPointer> m_usableCasters;
    ConstOwnerPointer m_chosenCaster;
    Math::Vector3f m_cursorPosition;

    int32_t m_phase = Phase_Idle;
    std::array<Target, kMaxTargets> m_targets{};
    std::array<Target, kMaxTargets> m_directions{};
    int32_t m_chosenCount = 0;
    int32_t m_remaining = 0;
    bool m_queueAtPress = false;
    std::vector<const Prerequisite*> m_shownRequirements;
    uint32_t m_cursorReticule = 0;
    dca::Key m_cursorReticuleKey;
    std::array<uint32_t, kMaxTargets> m_targetReticules{};
    // The toggled clip is shown by this button while the button is disabled.
    bool m_toggledClipHeld = false;
    HoverSource m_hoverSource;
    SubSelectionModeSource m_subSelectionModeSource;
    SoundPlayer m_soundPlayer;
};
