#pragma once

// The status plate over the leader of every squad (and over single units and structures that
// take one): health, energy or armour, the weapon set-up and capture dial, cover, suppression,
// retreat, the reinforcement indicator, unconscious members, the squad's icon and upgrade icon
// in the viewer's relation colours, and the owner's team swatch in free-for-all games. Clicking
// the plate selects its squad. The decorator manager makes one per squad; IsWanted decides
// which member carries it.
//
// Refresh copies the simulation's state into the plate's data after a step (it only reads the
// simulation); OnUpdate shows that data each frame and only talks to the movie. Each label of
// the suppression and reinforcement clips is sent once per change. Main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/gamemodui/decoratorkinds.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/uitarget.h"

class Entity;
class Player;
class SFButton;
class SFImage;
class SFProgressBar;
class SFProgressDial;
class SFWidget;
class UIEntity;
class UISquad;

struct SquadLeaderDecoratorData
{
    // Icon paths keep at most this many characters; a longer path is cut.
    static constexpr size_t kMaxIconPath = 255;
    // The owner team of a plate without owner.
    static constexpr int32_t kNoOwnerTeam = 10000;

    bool valid = false;
    uint32_t squadID = 0;  // 0: no squad
    uint32_t entityID = 0;
    bool selected = false;
    float health = 1.0f;
    float previousHealth = 1.0f;
    bool anyMemberUnconscious = false;
    int32_t healthColour = -1;  // ARGB
    bool energyShown = false;
    float energy = 1.0f;
    bool armourMode = false;
    int32_t coverType = -1;
    float setupProgress = 1.0f;
    bool setupDonePlayed = true;
    std::string iconPath;
    std::string upgradePath;
    UITarget holderTarget;
    int32_t indexInHolder = 0;
    int32_t countInHolder = 0;
    bool suppressed = false;
    bool retreating = false;
    bool reinforcing = false;
    bool held = false;
    bool simpleMode = false;
    bool capturing = false;
    float captureProgress = 0.0f;
    int32_t ownerTeam = -1;  // -1 until the first refresh
    bool suppressedShown = false;
    bool suppressedHidden = true;
    bool reinforceOpened = false;
    bool reinforceClosed = false;
};

// What the plate asks of the in-game UI besides the simulation: the selection, the world
// view's modes and the UI mirror. MakeInGameSquadLeaderHost answers from the running in-game
// UI; a hook that is not set answers false or null and does nothing.
struct SquadLeaderDecoratorHost
{
    std::function<bool(const UIEntity* entity)> isSelected;
    std::function<void()> clearSelection;
    std::function<void(const UIEntity* entity)> addEntity;
    std::function<void(const UISquad* squad)> addSquad;
    std::function<void(const UISquad* squad)> toggleSquad;
    // The world view's drag selection is dragging or its targeting is active.
    std::function<bool()> isWorldViewBusy;
    // Leaves every world-view mode.
    std::function<void()> leaveWorldViewModes;
    std::function<UIEntity*(uint32_t entityID)> findUIEntity;
    std::function<UISquad*(uint32_t squadID)> findUISquad;
};
SquadLeaderDecoratorHost MakeInGameSquadLeaderHost();

class SquadLeaderDecorator : public Decorator
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\squad_leader_decorator";
    // The clip paths, in creation order.
    static constexpr size_t kWidgetCount = 19;
    static const char* const kWidgetPaths[kWidgetCount];

    explicit SquadLeaderDecorator(SquadLeaderDecoratorHost host = MakeInGameSquadLeaderHost());
    // Around a view made elsewhere (tests).
    SquadLeaderDecorator(GFxMovieView* view, SquadLeaderDecoratorHost host);
    ~SquadLeaderDecorator() override;

    // Whether the entity carries a plate now: shown and not out of control; without squad one
    // with a combat extension; not inside a transport; not an enemy lying unconscious; the
    // member with leader data, else the first member, of a squad whose plate is shown.
    static bool IsWanted(const Entity* entity, const Player* localPlayer);
    // The same for the running in-game UI's local player (none without one): the want test of
    // the decorator kind table.
    static bool IsWanted(const Entity* entity);

    int32_t GetKind() const override { return kSquadLeaderDecoratorKind; }
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;
    // While the world view neither drags a box nor targets: whether the pointer is over
    // "/hitbox" (the movie's own test without one). Which events count is OnInputEvent's.
    bool HitTest(float x, float y) override;
    // A release of the first mouse button on the plate selects: the entity alone without a
    // squad; the target entity; with the queue modifier held the squad is added; with the
    // toggle key held it is toggled; otherwise the squad alone. Then every world-view mode is
    // left. False for a vanished entity or squad and for any other event.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    const SquadLeaderDecoratorData& GetData() const { return m_data; }
    // The data as a refresh would leave it (the next refresh replaces it).
    void SetData(const SquadLeaderDecoratorData& data) { m_data = data; }
    // The relation suffix of an owner for the viewer: "_self", "_enemy" or "_ally".
    static const char* RelationSuffix(const Player* owner, const Player* localPlayer);
    // folder + kind folder + name + suffix, cut to kMaxIconPath characters.
    static std::string MakeIconPath(std::string_view folder, std::string_view kind,
                                    std::string_view name, std::string_view suffix);

private:
    void CreateWidgets();
    bool IsPlateClick(const Plat::InputEvent& event) const;
    void UpdateHealth();
    void UpdateBars();
    void UpdateCover();
    void UpdateSuppression();
    void UpdateSetupDial();
    void UpdateIcons();
    void UpdateReinforceAndRetreat();
    void UpdateRetreat();
    void UpdateCaptureDial();
    void UpdateTeamSwatch();
    void ReadIcons(const Entity& entity, const char* suffix);
    void ReadHolder(const Entity& entity);

    SquadLeaderDecoratorHost m_host;
    SquadLeaderDecoratorData m_data;
    int32_t m_coverLight = -1;
    int32_t m_coverHeavy = -1;
    int32_t m_coverShield = -1;

    SFWidget* m_hitbox = nullptr;
    SFButton* m_button = nullptr;
    SFWidget* m_spacer = nullptr;
    SFProgressBar* m_health = nullptr;
    SFImage* m_healthFrame = nullptr;
    SFImage* m_healthDamage = nullptr;
    SFProgressBar* m_energy = nullptr;
    SFImage* m_energyFrame = nullptr;
    SFProgressBar* m_armour = nullptr;
    SFProgressDial* m_setupDial = nullptr;
    SFWidget* m_coverLightWidget = nullptr;
    SFWidget* m_coverHeavyWidget = nullptr;
    SFWidget* m_suppressed = nullptr;
    SFWidget* m_retreat = nullptr;
    SFImage* m_upgradeIcon = nullptr;
    SFImage* m_squadIcon = nullptr;
    SFWidget* m_unconscious = nullptr;
    SFButton* m_reinforce = nullptr;
    SFImage* m_teamColour = nullptr;
    std::string m_teamSwatch;
    uint32_t m_healthTint = 0;
    bool m_healthTintSent = false;
};

// The qualify test of the plate's row in the decorator kind table: the entity produces no
// requisition or power, and belongs to a squad or its blueprint has combat data.
bool SquadLeaderDecoratorApplies(const Entity* entity);
// The plate for the decorator manager's factory (kind 2).
Decorator* CreateSquadLeaderDecorator();
