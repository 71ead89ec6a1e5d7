#pragma once

// The boss-health panel's binding: a large health bar with a name, a suppression clip and a
// cover clip for one boss a scenario script picks (or, in hero mode, the same for a hero), and
// the boss armour's three segments. The bar follows a squad, an entity, a script entity group or
// a value the script sets itself; the script's tasks set the target and show or hide the panel,
// and every frame the binding refreshes the panel from the game world. A target that is gone
// hides the panel until a script shows it again. The "build" hot key reopens a hidden panel
// while its target lives. Always active. Main thread.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/localizer/locstring.h"
#include "game/gamemodui/bindings/binding.h"

class SFMovie;
class SFProgressBar;
class SFText;
class SFWidget;

// What the bar follows.
enum class BossHealthMode : int32_t
{
    None = -1,
    Squad = 0,
    Entity = 1,
    EntityGroup = 2,
    Custom = 3,
};

// One frame's look at the followed squad, entity or group.
struct BossHealthReading
{
    bool found = false;    // the squad is known, the entity alive and spawned, the group not empty
    bool hasData = false;  // the health totals are known
    float current = 0.0f;
    float maximum = 0.0f;
    LocString name;
    bool hasSuppression = false;  // a squad with its combat behaviour
    bool suppressed = false;
    // The cover clip's input: 0 without a cover extension (nothing changes), else
    // BindingBossHealth::kCoverHeavy, kCoverLight or kCoverNone.
    int32_t cover = 0;
};

// Where the binding reads the world and what it tells it; the match's by default.
class BossHealthWorld
{
public:
    virtual ~BossHealthWorld() = default;
    virtual BossHealthReading ReadSquad(uint32_t id) = 0;
    virtual BossHealthReading ReadEntity(uint32_t id) = 0;
    virtual BossHealthReading ReadEntityGroup(uint32_t id) = 0;
    // The game event of a newly shown bar (type 119, no subject).
    virtual void SendShownEvent() = 0;
    virtual void PlayPopupSound() = 0;
    virtual LocString GetString(uint32_t id) = 0;
};

class BindingBossHealth : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 19;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kShownEvent = 119;
    static constexpr const char* kHotkey = "build";
    static constexpr const char* kPopupSound = "ui/in_game/x_x_boss_popup";
    static constexpr int32_t kArmourSegments = 3;
    // The cover clip's inputs.
    static constexpr int32_t kCoverHeavy = 1;
    static constexpr int32_t kCoverLight = 2;
    static constexpr int32_t kCoverNone = 3;
    static constexpr uint32_t kInvalidId = 0xFFFFFFFFu;

    explicit BindingBossHealth(BindingHost* host);
    BindingBossHealth(BindingHost* host, std::unique_ptr<BossHealthWorld> world);
    ~BindingBossHealth() override;

    // Binding
    void RefreshHotkeys() override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;

    // The script tasks' operations.
    // Shows or hides the panel, then: hidden clears the pop-up flag; shown follows the target
    // (its maximum forgotten) and posts the shown event.
    void ShowTarget(bool show, uint32_t id, BossHealthMode mode, bool hero);
    // Shows or hides the panel; shown follows the script's own value, full, under the name.
    void ShowCustom(bool show, uint32_t nameId, float maximum);
    // Custom mode only: the value clamped to 0 .. the maximum.
    void SetCustomHealth(float value);
    void SetCustom(uint32_t nameId, float maximum);
    void ShowArmour(bool visible, bool intro);
    // Nothing for a segment outside 0 .. 2.
    void ShowArmourSegment(int32_t index, bool visible, bool fade);
    bool HasTarget();

    // State
    BossHealthMode GetMode() const { return m_mode; }
    uint32_t GetTargetId() const { return m_targetId; }
    bool IsHeroMode() const { return m_heroMode; }
    bool IsPopupPlayed() const { return m_popupPlayed; }
    float GetMaxHealth() const { return m_maxHealth; }
    float GetCustomHealth() const { return m_customHealth; }
    const LocString& GetCustomName() const { return m_customName; }
    SFProgressBar* GetBossBar() const { return m_bossBar; }
    SFProgressBar* GetHeroBar() const { return m_heroBar; }
    SFWidget* GetCoverClip() const { return m_coverClip; }
    SFWidget* GetSuppressionClip() const { return m_suppressionClip; }

private:
    SFMovie* FindPanel() const;
    // The panel's visible flag set when it differs (showing lays it out again).
    static void SetPanelShown(SFMovie* panel, bool show);
    void HideForLostTarget(SFMovie* panel);
    void ShowPair(bool hero);
    void UpdateBar(SFMovie* panel, float fraction, bool noData);
    void SetName(const LocString& text);
    void SetSuppressed(bool suppressed);
    void HideSuppression();
    void SetCover(int32_t cover);
    void ApplyReading(SFMovie* panel, const BossHealthReading& reading, float fraction);

    std::unique_ptr<BossHealthWorld> m_world;
    SFProgressBar* m_bossBar = nullptr;
    SFText* m_bossName = nullptr;
    SFWidget* m_suppressionClip = nullptr;
    SFWidget* m_coverClip = nullptr;
    SFWidget* m_bossBackground = nullptr;
    SFText* m_heroName = nullptr;
    SFProgressBar* m_heroBar = nullptr;
    SFWidget* m_heroBackground = nullptr;
    SFWidget* m_armourClip = nullptr;
    std::array<SFWidget*, kArmourSegments> m_armourSegments{};
    uint32_t m_targetId = kInvalidId;
    bool m_suppressionShown = false;
    bool m_heavyCoverShown = false;
    bool m_lightCoverShown = false;
    bool m_popupPlayed = false;
    bool m_heroMode = false;
    BossHealthMode m_mode = BossHealthMode::None;
    float m_maxHealth = 0.0f;
    LocString m_customName;
    float m_customHealth = 0.0f;
};
