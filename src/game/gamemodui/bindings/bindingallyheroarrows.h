#pragma once

// Arrows on the ground near the camera's focus point that point toward the heroes of the
// other players. The binding is created and registered like the others but is never active,
// so the host never binds it: its Update never runs, it never counts an arrow and Advance,
// which the interface calls on every binding each frame, never places a marker.
//
// What the arrows would need from the running match comes through `AllyHeroArrowEnvironment`
// (set with SetEnvironment; without one nothing is known and nothing is shown); markers are
// terrain actions of the running match. Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/gamemodui/bindings/binding.h"

// One slot of the match's hero set-up: its player and the file name of its hero's squad
// blueprint.
struct AllyHeroSlot
{
    uint32_t playerId = 0;
    std::string heroBlueprint;
};

class AllyHeroArrowEnvironment
{
public:
    virtual ~AllyHeroArrowEnvironment() = default;
    // The hero set-up's slots, in slot order.
    virtual std::vector<AllyHeroSlot> GetHeroSlots() const = 0;
    // Whether the letterbox panel shows its bars.
    virtual bool IsLetterboxActive() const = 0;
    // The in-game camera's focus point and eye; false without a camera.
    virtual bool GetCamera(Math::Vector3f& focus, Math::Vector3f& eye) const = 0;
    virtual float GetTerrainHeight(float x, float z) const = 0;
};

class BindingAllyHeroArrows : public Binding
{
public:
    static constexpr size_t kMaxArrows = 2;
    static constexpr int32_t kHeroSlots = 3;
    static constexpr const char* kMarker = "UI/magnetic_objective_arrow_00";

    struct Arrow
    {
        uint32_t marker = 0;
        Math::Vector3f position;  // the hero's
        Math::Vector3f shown;     // where the marker stands
        bool active = false;
    };

    explicit BindingAllyHeroArrows(BindingHost* host);
    ~BindingAllyHeroArrows() override;

    // Not owned; null for none.
    static void SetEnvironment(AllyHeroArrowEnvironment* environment);

    // Binding
    // Always false.
    bool IsActive(const BindingUpdateContext& context) override;
    // Each other player's hero squads of the hero set-up write their positions into the arrow
    // records; the first update counts the players.
    void Update(const BindingUpdateContext& context) override;
    // Moves the counted arrows toward their goals near the camera's focus point; the letterbox
    // stops every marker.
    void Advance(float seconds) override;

    const std::array<Arrow, kMaxArrows>& GetArrows() const { return m_arrows; }
    int32_t GetArrowCount() const { return m_arrowCount; }

private:
    void StopArrow(Arrow& arrow);
    // The marker's transform at `at`, facing from `focus` toward the arrow's target.
    static Math::Matrix43f MakeTransform(const Math::Vector3f& at, const Math::Vector3f& focus,
                                         const Math::Vector3f& target);

    std::array<Arrow, kMaxArrows> m_arrows{};
    int32_t m_arrowCount = 0;
    bool m_firstUpdate = true;
};
