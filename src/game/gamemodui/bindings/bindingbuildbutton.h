#pragma once

// The command button of one structure that the selection can build: the structure's icon in
// its slot and its tooltip (name, texts and cost for the local player). Structures that build
// themselves sit in the global row, the others in the ability row. The ability-button manager
// sets its preferred slot from the structure's "icon_index". Main thread.
//
// A press builds at once (structures with automatic placement) or starts the placement, which
// runs as the host's targeting: a ghost of the structure follows the cursor, green where it
// may stand and red where not; a structure that can face takes a second click for its facing;
// a fence is laid out as a chain of ghosts between clicked points. The final click issues the
// construction through the command proxy and hands the ghosts to the ghost manager as planned
// structures.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/gamemodui/bindings/bindingcommandbutton.h"
#include "game/gamemodui/bindings/buildplacementenvironment.h"

class AreaOutline;
class Entity;
class Player;
class Prerequisite;
class PropertyBagGroup;
class Squad;

// The icon of a structure's button: its UI texture folder, then "icon_abilities/global/" for a
// self-constructing structure or "icon_abilities/build/", then its icon name; empty without UI
// data.
std::string MakeStructureIconPath(const PropertyBagGroup* structure);
// The structure's key-binding name ("hotkey_name" of its UI texts); null without one.
const char* GetStructureHotkeyName(const PropertyBagGroup* structure);
// The feedback code of a construction reason code.
int32_t MapConstructionReasonToFeedback(int32_t constructionCode);

class BindingBuildButton : public BindingCommandButton
{
public:
    static constexpr uint32_t kValidColour = 0xFF19FF19u;
    static constexpr uint32_t kInvalidColour = 0xFFFF1919u;
    static constexpr int32_t kRefusedPlacementCue = 40;
    static constexpr int32_t kInProgressFeedback = 13;

    enum PlacementMode : int32_t
    {
        PM_None = 0,
        PM_Placing = 1,
        PM_Fence = 2,
        PM_Facing = 3,
    };

    // One ghost the button holds: its visual and what the button last told it.
    struct Ghost
    {
        uint64_t visual = 0;
        Math::Matrix43f transform;
        uint32_t colour = 0;
        bool visible = true;
    };

    // The answer of CanBuild.
    struct BuildCheck
    {
        bool ok = false;
        const Squad* ownerSquad = nullptr;    // the builder's squad
        const Entity* ownerEntity = nullptr;  // the builder without a squad
        bool ownerIsPlayer = false;           // a global button: the local player
        std::vector<int32_t> feedback;
        bool blocking = true;
    };

    // The default environment of the running game.
    BindingBuildButton(int32_t slot, BindingHost* host, const char* format,
                       const PropertyBagGroup* structure);
    BindingBuildButton(int32_t slot, BindingHost* host, const char* format,
                       const PropertyBagGroup* structure,
                       std::unique_ptr<BuildPlacementEnvironment> environment);
    // Releases every ghost and indicator first.
    ~BindingBuildButton() override;

    // Binding: the button with the structure's icon and tooltip.
    bool Bind() override;
    void Update(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;
    void BeginTargeting() override;
    void UpdateTargetCursor(const BindingUpdateContext& context) override;
    bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                        uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld) override;
    void EndTargeting() override;
    // BindingCommandButton
    const char* GetHotkeyName() const override;

    // The button applies to the selection: global buttons by the local player's requirements,
    // the others when a builder can order it.
    bool IsApplicable(const BindingUpdateContext& context) const;
    // The builder of the selection for the requirement category; null for global buttons.
    const Entity* FindBuilder(const BindingUpdateContext& context, int32_t category) const;
    BuildCheck CanBuild(const BindingUpdateContext& context) const;
    bool IsPlacementValid(const BindingUpdateContext& context) const;

    const PropertyBagGroup* GetStructure() const { return m_structure; }
    // The player whose costs the tooltip shows; null shows the base cost.
    void SetPlayer(const Player* player) { m_player = player; }
    bool IsGlobal() const { return m_global; }
    int32_t GetPlacementMode() const { return m_mode; }
    const std::vector<Ghost>& GetGhosts() const { return m_ghosts; }
    const std::vector<Math::Vector3f>& GetFencePoints() const { return m_fencePoints; }
    const Math::Vector3f& GetAnchor() const { return m_anchor; }
    bool GetFirstSegmentQueue() const { return m_firstSegmentQueue; }
    float GetFiringArcRange() const { return m_arcRange; }
    float GetFiringArcLeft() const { return m_arcLeft; }
    float GetFiringArcRight() const { return m_arcRight; }
    const AreaOutline* GetRangeIndicator() const { return m_rangeIndicator; }
    const AreaOutline* GetFiringArcIndicator() const { return m_arcIndicator; }
    const std::string& GetIcon() const { return m_icon; }
    size_t GetShownRequirementCount() const { return m_shownRequirements.size(); }
    // Placements in which the ghost manager dropped a plan it was handed (traced once each).
    uint32_t GetDroppedPlanCount() const { return m_droppedPlans; }

private:
    // The ghost of the structure at the transform; 0 when the structure has no art.
    uint64_t CreateGhost(const Math::Matrix43f& transform);
    void ReleaseGhosts();
    void PlaceGhost(Ghost& ghost, const Math::Matrix43f& transform);
    void ColourGhost(Ghost& ghost, bool valid);
    void ShowGhost(Ghost& ghost, bool visible);
    // False outside the placement modes.
    bool PlacementTransform(const BindingUpdateContext& context, Math::Matrix43f& out) const;
    // The entity whose range limits a placement by this builder.
    const Entity* PlacementBuilder(const Entity* builder) const;
    // The builder's squad, else the builder, for the construction command.
    void BuilderOrder(const BindingUpdateContext& context, const Squad*& squad,
                      uint32_t& alternative) const;
    bool IsBuilderRetreating(const BindingUpdateContext& context) const;
    bool IsFirstSubSelectedRetreating(const BindingUpdateContext& context) const;
    // The ghost becomes a planned structure (hidden when the setting asks it); the manager's
    // refusal is noted once per placement.
    void HandOverGhost(const BindingUpdateContext& context, Ghost& ghost, bool& droppedNoted);
    void IssueConstruct(const BindingUpdateContext& context, const Math::Vector3f& position,
                        const Math::Vector3f& facing, bool queue, bool fence);
    void ReleaseRangeIndicator();
    void ReleaseArcIndicator();
    void UpdateFenceGhosts(const BindingUpdateContext& context, const Math::Vector3f& cursor);
    // The tooltip's cost for the local player, with the structure's personnel population.
    void UpdateTooltipCost();
    // The unmet requirements of the builder (else the selection) in the tooltip.
    void UpdateRequirements(const BindingUpdateContext& context);
    // A refused press: the proxy's failure feedback of the codes for the owner.
    void ReportRefusal(const BindingUpdateContext& context, const BuildCheck& check) const;

    const PropertyBagGroup* m_structure;
    const Player* m_player = nullptr;
    std::unique_ptr<BuildPlacementEnvironment> m_environment;
    std::vector<Ghost> m_ghosts;
    int32_t m_mode = PM_None;
    Math::Vector3f m_anchor;
    std::vector<Math::Vector3f> m_fencePoints;
    std::string m_icon;
    bool m_firstSegmentQueue = false;
    bool m_global = false;
    float m_arcRange = 0.0f;
    float m_arcLeft = 0.0f;
    float m_arcRight = 0.0f;
    AreaOutline* m_rangeIndicator = nullptr;
    AreaOutline* m_arcIndicator = nullptr;
    std::vector<const Prerequisite*> m_shownRequirements;
    const Math::Vector3f* m_clickPosition = nullptr;  // while a click is checked
    uint32_t m_droppedPlans = 0;
};
