#pragma once

// The plate over a strategic point or an entity that yields income: the resource icon
// (requisition, power or victory points, or the campaign's own pictures) tinted for how the
// viewer stands to the owner, the income per minute, a capture dial while the point changes
// hands, the health of the structure built on it and a button that selects the point when it
// is clicked. An entity that yields income without being a point shows its health alone.
//
// Refresh copies the simulation's state after a step; OnUpdate shows it each frame. Both run
// on the main thread and share the plate's data under its recursive mutex.
//
// A press on the plate goes on to the world (so a drag may start over it); the release of the
// first mouse button over it selects the point, unless the world view is drawing a drag box or
// picking a target at that moment. Selecting leaves every world-view mode, which ends a
// pending click or drag of the world view.

#include <cstdint>
#include <functional>

#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/decorators/decorator.h"

class BoxSelectSM;
class NewSelectionCL;
class SFButton;
class SFImage;
class SFProgressBar;
class SFProgressDial;
class SFText;
class SFWidget;
class TargetPickSM;
class UIWorld;

// What the plate asks of the in-game UI; any pointer may be null.
struct ResourcePointUI
{
    NewSelectionCL* selection = nullptr;
    const UIWorld* uiWorld = nullptr;  // finds the UI entity of the stored entity id
    const BoxSelectSM* boxSelect = nullptr;
    const TargetPickSM* targetPick = nullptr;
    // The world view's mode exit (the world view's input bits; -1 all).
    std::function<void(int32_t flags)> leaveModes;
    // The world shows everything to everyone.
    bool showAll = false;
};
using ResourcePointUISource = std::function<ResourcePointUI()>;

// The running in-game UI's parts (nothing without one). The world keeps no show-all flag of
// its own, so showAll is clear.
ResourcePointUI GetInGameResourcePointUI();

// What Refresh copies of the simulation.
struct ResourcePointDecoratorData
{
    static constexpr int32_t kNoTeam = 10000;

    enum ResourceKind : int32_t
    {
        kPower = 0,
        kRequisition = 1,
        kVictoryPoint = 2,
        kCustomImages = 3,
        kNone = 4,
    };

    bool valid = false;
    int32_t ownerTeam = kNoTeam;
    int32_t capturingTeam = kNoTeam;
    int32_t viewerTeam = kNoTeam;
    bool capturedByViewer = false;
    bool viewerOwned = false;
    bool observer = false;
    int32_t resourceKind = kNone;
    bool structureShown = false;
    bool selected = false;
    bool constructionHealthValid = false;
    bool plainEntity = false;
    int32_t pointState = 0;
    float captureProgress = 0.0f;
    int32_t income = 0;  // per minute
    float health = 1.0f;
    float previousHealth = 1.0f;
    float constructionHealth = 1.0f;
    uint32_t barColour = 0;
    uint32_t entityID = 0;
    // Into the strategic point data; null when empty.
    const char* neutralImage = nullptr;
    const char* allyImage = nullptr;
    const char* enemyImage = nullptr;
    bool showIncome = false;
    float scale = -1.0f;  // negative until read
};

class ResourcePointDecorator : public Decorator
{
public:
    static constexpr int32_t kKind = 15;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\resource_decorator";
    // Frames of each capture dial.
    static constexpr int32_t kDialFrames = 62;
    // The clips, in the order their widgets are made.
    static constexpr const char* kButtonPath = "/decorator_button";
    static constexpr const char* kIconPath = "/squad_icon";
    static constexpr const char* kIncomePath = "/resource_value";
    static constexpr const char* kStructureHealthPath = "/resource_point_health";
    static constexpr const char* kStructureDamagePath = "/resource_point_health/damage";
    static constexpr const char* kNodeHealthPath = "/node_health";
    static constexpr const char* kNodeDamagePath = "/node_health/damage";
    static constexpr const char* kAllyDialPath = "/ally";
    static constexpr const char* kEnemyDialPath = "/enemy";

    // `ui` null: the running in-game UI's parts.
    explicit ResourcePointDecorator(ResourcePointUISource ui = nullptr);
    // Around a view made elsewhere (tests).
    ResourcePointDecorator(GFxMovieView* view, ResourcePointUISource ui);
    ~ResourcePointDecorator() override;

    int32_t GetKind() const override { return kKind; }
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;
    void OnUpdate(float dt) override;
    // Stands on the target raised by half its height, scaled by the point's decorator scale.
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;
    // No hit while the first mouse button is down (its press and a drag go on to the world),
    // nor while the world view draws a drag box or picks a target.
    bool HitTest(float x, float y) override;
    // The release of the first mouse button over the plate selects the stored entity alone
    // and leaves every world-view mode; true when it did.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    // A copy taken under the mutex.
    ResourcePointDecoratorData GetData() const;

    // The icon picture of the data in a game of the type; null when the icon is left as it is
    // (a free-for-all owner team outside 0..5).
    static const char* ChooseIcon(const ResourcePointDecoratorData& data, int32_t gameType);

private:
    void CreateWidgets();
    // The world view draws a drag box or picks a target.
    bool IsWorldViewBusy() const;
    ResourcePointUI GetUI() const;

    ResourcePointUISource m_uiSource;
    mutable Plat::RecursiveMutex m_mutex;
    ResourcePointDecoratorData m_data;

    SFButton* m_button = nullptr;
    SFImage* m_icon = nullptr;
    SFText* m_income = nullptr;
    SFProgressBar* m_structureHealth = nullptr;
    SFWidget* m_structureDamage = nullptr;
    SFProgressBar* m_nodeHealth = nullptr;
    SFWidget* m_nodeDamage = nullptr;
    SFProgressDial* m_allyDial = nullptr;
    SFProgressDial* m_enemyDial = nullptr;

    // What was last sent: the bar colour and each dial's progress.
    bool m_colourSent = false;
    uint32_t m_lastColour = 0;
    float m_allyDialProgress = 0.0f;
    float m_enemyDialProgress = 0.0f;
};

// The factory's maker of kind 15 over the running in-game UI.
Decorator* CreateResourcePointDecorator();
