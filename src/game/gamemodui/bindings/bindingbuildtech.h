#pragma once

// The headquarters' tech tree in the selection panel. While the player has a building selected
// that produces squads, "/tech_tree" shows three tiers of six slots and three upgrade buttons;
// a slot offers a squad the building produces or a tech upgrade, an upgrade button a tech
// upgrade. Releasing a slot or button (or pressing its hot key) orders the squad or buys the
// upgrade; releasing the secondary mouse button over a squad slot switches the building's
// automatic production of that squad. The binding also owns the "select_hq" key and the
// "/tech_tree_btn" button: the first use selects the player's headquarters, a use while it is
// selected moves the camera to it. It tracks that headquarters (id and position) for the squad
// tabs; in campaign games it keeps every headquarters of the player's team.
//
// The buttons are refilled only when something marked them for refresh or the selected
// entity changed. Main thread.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemodui/bindings/binding.h"

class AutomaticOrders;
class Entity;
class ModInputBinder;
class Player;
class ProductionItem;
class PropertyBagGroup;
class UIEntity;
class World;

// What the tech tree needs of the in-game interface beyond the binding context: the local
// player and the world outside a frame, whether a replay plays, the headquarters test, the
// selection, the camera and the automatic-production marks. The default reads the running
// in-game interface; tests give their own.
class BuildTechEnvironment
{
public:
    virtual ~BuildTechEnvironment() = default;
    // Null for an observer or outside a match.
    virtual const Player* GetLocalPlayer() const = 0;
    virtual const World* GetWorld() const = 0;
    virtual bool IsPlayingReplay() const = 0;
    // Alive, spawned and of a headquarters type.
    virtual bool IsHQ(const Entity& entity) const = 0;
    virtual bool IsSelected(const UIEntity& entity) const = 0;
    // Replaces the selection by the entity alone.
    virtual void SelectOnly(UIEntity& entity) = 0;
    // At once, without the camera's travel.
    virtual void MoveCameraTo(const Math::Vector3f& position) = 0;
    // Null when the interface keeps none.
    virtual AutomaticOrders* GetAutomaticOrders() = 0;

    // The running in-game interface's.
    static std::unique_ptr<BuildTechEnvironment> MakeDefault();
};

class BindingBuildTech : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;
    static constexpr int32_t kTiers = 3;
    static constexpr int32_t kSlots = 6;
    static constexpr int32_t kUpgrades = 3;
    static constexpr size_t kIconPathBuffer = 256;  // the icon path fits this with its end
    static constexpr uint32_t kTechButtonExtraText = 9105881;
    static constexpr int32_t kGridKeyType = 3;
    // The arguments of queued presses: the slot, upgrade button or automatic-production marker
    // of tier t and place p.
    static constexpr int32_t kSlotPress = 0;          // + t * 6 + p
    static constexpr int32_t kUpgradePress = 100;     // + t * 3 + p
    static constexpr int32_t kAutoMarkerPress = 200;  // + t * 6 + p

    using HQList = ast::smallvector<uint32_t, 16>;

    explicit BindingBuildTech(BindingHost* host);
    // `environment` null takes the default.
    BindingBuildTech(BindingHost* host, std::unique_ptr<BuildTechEnvironment> environment);
    ~BindingBuildTech() override;

    // Binding
    void RefreshHotkeys() override;
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;
    bool OnInput(const Plat::InputEvent* event) override;

    // The headquarters the in-game interface starts a campaign with; an invalid id does nothing.
    void SetHQ(uint32_t entityID);
    // Release delegates: the tech-tree button queues Execute; a slot or upgrade button queues
    // its press through QueueWidgetPressEndingTargeting (with the click). Both end a running
    // targeting first and ignore a release with an argument.
    void OnTechTreeButtonReleased(SFWidget* widget, const char* argument);
    void OnTreeButtonReleased(SFWidget* widget, const char* argument);

    // Read and marked by others
    uint32_t GetHQEntity() const { return m_hqEntity; }
    const Math::Vector3f& GetHQPosition() const { return m_hqPosition; }
    const HQList& GetHQIds() const { return m_hqIds; }
    bool IsTechTreeShown() const { return m_techTreeShown; }
    bool NeedsRefresh() const { return m_needsRefresh; }
    void SetNeedsRefresh() { m_needsRefresh = true; }
    void SetRefreshHQList() { m_refreshHQList = true; }
    bool SlotHoldsSquad(int32_t tier, int32_t slot) const { return m_slotHoldsSquad[tier][slot]; }
    const BindingHotkey& GetSlotHotkey(int32_t tier, int32_t slot) const
    {
        return m_slotHotkeys[tier][slot];
    }

    // The icon path of a squad slot: the pieces appended in order, each cut where it would
    // make the path longer than kIconPathBuffer - 1 characters.
    static std::string BuildIconPath(std::initializer_list<std::string_view> pieces);

private:
    template <size_t N>
    using Tiered = std::array<std::array<bool, N>, kTiers>;

    void FillSquadSlots(const BindingUpdateContext& context);
    void FillUpgrades(const BindingUpdateContext& context);
    void RefreshHQList(const BindingUpdateContext& context);
    // The first headquarters of the player, or with `wholeTeam` of the first player of its game
    // team that has one; invalid when none.
    uint32_t FindPlayerHQ(const Player& player, const World& world, bool wholeTeam) const;
    // Alive and spawned, else null.
    const Entity* FindLiveEntity(const World* world, uint32_t id) const;
    // The hot key a fill finds for a place: the grid key in grid mode, else the item's name.
    bool FindFillHotkey(int32_t gridIndex, const ProductionItem& item, BindingHotkey& out) const;
    void OrderUpgrade(const BindingUpdateContext& context, const ConstOwnerPointer& owner,
                      const PropertyBagGroup* blueprint);
    void OrderSquad(const BindingUpdateContext& context, const Entity& entity,
                    const PropertyBagGroup* blueprint);
    void ReportFailure(const BindingUpdateContext& context, const ConstOwnerPointer& owner,
                       const ProductionReasonList& reasons) const;
    void ToggleAutoProduction(const BindingUpdateContext& context, int32_t tier, int32_t slot);
    // The press argument of a widget of the tree; -1 for any other.
    int32_t PressArgumentOf(const SFWidget* widget) const;
    static const PropertyBagGroup* StoredBlueprint(const SFWidget* widget);

    std::unique_ptr<BuildTechEnvironment> m_environment;
    SFButton* m_techTreeButton = nullptr;
    SFText* m_techTreeButtonHotkeyText = nullptr;
    SFWidget* m_techTreeClip = nullptr;
    std::array<std::array<SFButton*, kSlots>, kTiers> m_slotButtons{};
    std::array<std::array<SFText*, kSlots>, kTiers> m_slotHotkeyTexts{};
    std::array<std::array<SFWidget*, kSlots>, kTiers> m_autoProductionMarkers{};
    std::array<std::array<SFWidget*, kSlots>, kTiers> m_hintMarkers{};
    std::array<std::array<SFButton*, kUpgrades>, kTiers> m_upgradeButtons{};
    Tiered<kSlots> m_slotHoldsSquad{};
    uint32_t m_hqEntity;
    uint32_t m_lastSelectedEntity;
    HQList m_hqIds;
    Math::Vector3f m_hqPosition{0.0f, 0.0f, 0.0f};
    bool m_techTreeShown = false;
    bool m_needsRefresh = true;
    bool m_refreshHQList = false;
    std::array<std::array<BindingHotkey, kSlots>, kTiers> m_slotHotkeys;
};
