#pragma once

// The selection shown on the ground: selection rings, hover and target highlights and short
// flashes of units that an event points at. Each UI entity's visual is in at most one state
// per channel (selection, hover, target); the look of a state comes from a "ui\selection_bag"
// blueprint named after a unit kind and a state ("soldier_selected", "hero_selectover_primary"),
// and within it from the owner's relationship to the local player (the team colours of the UI
// tuning). Arc-array looks become rings of the channel's ring set, with the look's scale as
// radius; rectangle looks outline the unit's footprint.
//
// It follows the selection control and the UI world as their observer. Flash and owner-look
// requests may come from any thread (the game-event handler); everything else runs on the main
// thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class NewSelectionCL;
class PropertyBagGroup;
class SelectionRingSet;
class UIEntity;
class UIPlayer;
class UISquad;
class UIWorld;
class Visual;
struct SelectionVisual;

class NewUISelection
{
public:
    // Unit kinds, in index order; kKindNone for none.
    enum Kind : int32_t
    {
        kBuilding = 0,
        kProp,
        kSoldier,
        kHero,
        kVehicle,
        kWalker,
        kKindCount,
        kKindNone = kKindCount,
    };
    // States, in index order; kStateNone for none. 0 to 2 use the selection channel, 3 to 7
    // the hover channel, 8 to 12 the target channel.
    enum State : int32_t
    {
        kSelected = 0,
        kUnselected,
        kSelectedNone,
        kSelectOver,
        kSelectOverPrimary,
        kSelectOverAttack,
        kSelectOverGarrison,
        kSelectOverNone,
        kTargeted,
        kTargetedGarrison,
        kTargetedAttack,
        kTargetedMove,
        kTargetedNone,
        kProduction,
        kWeaponRange,
        kStateCount,
        kStateNone = kStateCount,
    };
    enum Channel : int32_t
    {
        kSelectionChannel = 0,
        kHoverChannel,
        kTargetChannel,
        kChannelCount,
    };
    // Relationship indices of the layer records: 0 own, 1 ally (or own in squad combat),
    // 2 enemy, 3 neutral or no owner; records 4 to 6 follow neutral. kNoLayer: none.
    static constexpr int32_t kLayerCount = 7;
    static constexpr int32_t kNoLayer = 7;
    static constexpr float kFlashSeconds = 0.6f;

    // A bag's file name: an optional "ui\selection_bag\" prefix, a kind name and '_' (a prefix
    // match, kinds tried in order), then a state name equal to the rest; case is ignored.
    // False, with kind or state left at its "none" value, for a name that does not parse.
    static bool ParseBagName(std::string_view name, int32_t& kind, int32_t& state);
    // The channel of a state; kChannelCount for the production and weapon-range states.
    static int32_t ChannelOfState(int32_t state);

    // `bags`: the selection bag blueprints (group type 20); `localPlayer` null for an observer.
    NewUISelection(UIWorld* world, NewSelectionCL* selection, const UIPlayer* localPlayer,
                   std::span<const PropertyBagGroup* const> bags);
    // The same with every selection bag of the loaded blueprint database.
    NewUISelection(UIWorld* world, NewSelectionCL* selection, const UIPlayer* localPlayer);
    ~NewUISelection();
    NewUISelection(const NewUISelection&) = delete;
    NewUISelection& operator=(const NewUISelection&) = delete;

    // Requests, any thread: a flash of 0.6 s in the given state (a squad member flashes with
    // its squad); the owner-relationship look of an entity chosen again, or its ground look
    // dropped. They take effect at the next Update.
    void FlashEntity(const UIEntity* entity, int32_t state);
    void FlashSquad(const UISquad* squad, int32_t state);
    void RefreshOwnerLook(const UIEntity* entity);
    void DropOwnerLook(const UIEntity* entity);

    // Main thread, once per UI frame.
    void Update(float elapsedSeconds);
    // Render side: draws the rings and rectangles of the channels while enabled; while the
    // pointer is over a movie only the selection channel.
    void UpdateVisuals();

    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // The colour word (red in bits 16-23, green 8-15, blue 0-7) of the production looks of a
    // relationship index 0 to 6; other indices change nothing.
    void SetBoundaryColour(uint32_t index, uint32_t colour);

    // What is shown
    // The state of the visual in a channel; kStateNone when none.
    int32_t GetState(const Visual* visual, int32_t channel) const;
    // The look the visual shows in a channel; null when it shows nothing there.
    const SelectionVisual* GetLook(const Visual* visual, int32_t channel) const;
    const SelectionRingSet& GetRingSet(int32_t channel) const;
    // The number of footprint rectangles a channel draws.
    uint32_t GetRectangleCount(int32_t channel) const;
    // The cell's layer record of a relationship index; null when the cell has none.
    const SelectionVisual* GetLayer(int32_t kind, int32_t state, int32_t relationship) const;
    // The number of running flashes.
    uint32_t GetFlashCount() const;

    struct Data;

private:
    std::unique_ptr<Data> m_data;
};
