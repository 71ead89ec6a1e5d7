#pragma once

// The ground icons that show, while the player aims a move order with one infantry squad, where
// each member would stand and what cover it would have there; when the order is given the icons
// of that moment blink for two seconds and the cover objects involved play their flash action.
//
// Split like the cursor classification: the frame (Update, main thread) describes the aimed
// move by ids, stores that description when its CRC-32 changed and builds the icons from the
// placements of the last Compute; Compute (the full refresh between simulation steps) lays the
// squad out at the stored target through CoverPreviewWorld. Render draws the icons. The stored
// description, the placements, the blinking flag and the previewed squad sit under the
// preview's recursive lock; the enable, debug and confirm counters are atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/resource/refbase.h"
#include "game/gamemodui/gamecursorworld.h"
#include "shared/userinterfaceproxies/renderproxy.h"

class Player;
class Squad;
class UIWorld;
class World;

// The squad command code of a plain move: the only default command that lays a preview out.
constexpr int32_t kCoverPreviewMoveCommand = 44;
// How long the icons of a confirmed order blink, in seconds.
constexpr float kCoverPreviewBlinkSeconds = 2.0f;
// Icons float this far above the terrain.
constexpr float kCoverPreviewIconLift = 0.12f;

// The aimed move, by ids (0 is no entity).
struct CoverPreviewQuery
{
    uint32_t hovered = 0;
    Math::Vector3f target;
    Math::Vector3f facing;  // zero unless the player drags a facing
    std::vector<uint32_t> subSelection;
    std::vector<uint32_t> selected;
    uint32_t checksum = 0;
};

// The CRC-32 of a description (from 0): the hovered id, the 12 bytes of the target and of the
// facing, then every sub-selection and selected id.
uint32_t ComputeCoverPreviewChecksum(const CoverPreviewQuery& query);

// A 4x3 transform: three basis rows and the position.
struct CoverPreviewTransform
{
    std::array<Math::Vector3f, 3> rows{Math::Vector3f{1.0f, 0.0f, 0.0f},
                                       Math::Vector3f{0.0f, 1.0f, 0.0f},
                                       Math::Vector3f{0.0f, 0.0f, 1.0f}};
    Math::Vector3f position;
};

// Where one member would stand and the cover it would have there.
struct CoverPreviewPlacement
{
    bool shown = false;
    bool showOnConfirm = false;
    int32_t coverType = -1;
    bool objectCover = false;  // an object, not the terrain, gives the cover
    uint32_t coverObject = 0;  // 0 when none
    CoverPreviewTransform transform;
};

// The cover at a laid-out position. `type` is -1 where the position has no cover type. For
// object cover: the object's id, its transform (orthonormal rows) and its half width (along
// the first row) and half depth (along the third).
struct CoverPreviewCover
{
    int32_t type = -1;
    bool object = false;
    uint32_t objectId = 0;
    CoverPreviewTransform objectTransform;
    float halfWidth = 0.0f;
    float halfDepth = 0.0f;
};

// The cover type's preview settings of the cover tuning.
struct CoverPreviewTypeFlags
{
    bool showPreviewIcon = false;
    bool showPreviewIconOnConfirm = false;
};

// The game world's answers for the local player, asked by ids; only Compute calls them, between
// simulation steps.
class CoverPreviewWorld
{
public:
    virtual ~CoverPreviewWorld() = default;

    virtual bool EntityExists(uint32_t entity) const = 0;
    virtual bool LocalPlayerControlsAllEntities(std::span<const uint32_t> entities) const = 0;
    // Whether the entity's blueprint has a posture extension, and its squad (0 for none).
    virtual bool HasPosture(uint32_t entity) const = 0;
    virtual uint32_t SquadOf(uint32_t entity) const = 0;
    // Alive and spawned.
    virtual bool IsAliveAndSpawned(uint32_t entity) const = 0;
    virtual bool IsPointInsideWorld(const Math::Vector3f& point) const = 0;
    // The squad's default command against the hovered entity (0 for none) and the point (null
    // for none); 0 for no command.
    virtual int32_t SquadDefaultCommand(uint32_t squad, uint32_t hovered,
                                        const Math::Vector3f* point) const = 0;

    // The direction from the target towards the squad's threats; false without threats.
    virtual bool ThreatDirection(uint32_t squad, const Math::Vector2f& target,
                                 Math::Vector2f& direction) const = 0;
    virtual Math::Vector2f SquadPosition(uint32_t squad) const = 0;
    // Lays the squad out at the target facing the unit direction with the formation that the
    // cover type at the target selects: a position per member id. False when the squad has no
    // formation data or no formation fits.
    virtual bool LayoutSquad(uint32_t squad, const Math::Vector2f& target,
                             const Math::Vector2f& facing,
                             std::vector<std::pair<uint32_t, Math::Vector2f>>& out) const = 0;
    virtual std::vector<uint32_t> SquadMembers(uint32_t squad) const = 0;
    virtual CoverPreviewCover CoverAt(const Math::Vector2f& position) const = 0;
    // Whether the squad leader's cover table gives the cover type a safety above 0 (false
    // without cover data).
    virtual bool LeaderSafeInCover(uint32_t squad, int32_t coverType) const = 0;
    virtual CoverPreviewTypeFlags TypeFlags(int32_t coverType) const = 0;
};

// What the frame side needs of the interface and the renderer (main thread).
class CoverPreviewScene
{
public:
    virtual ~CoverPreviewScene() = default;

    // The movie manager's pointer-over-UI flag.
    virtual bool IsPointerOverUI() const = 0;
    virtual Math::Vector3f ClampPositionToWorld(const Math::Vector3f& point) const = 0;
    virtual float TerrainHeight(float x, float z) const = 0;
    // The cover type's preview icon name (empty: no icon) and its texture.
    virtual std::string PreviewIconName(int32_t coverType, bool object) const = 0;
    virtual Inv::RefBase PreviewIconTexture(int32_t coverType, bool object) const = 0;
    // Whether the UI entity exists and its blueprint has object cover.
    virtual bool HasObjectCover(uint32_t entity) const = 0;
    // Starts the cover type's flash action on the UI entity's animator visual, if it has one.
    virtual void FlashCoverObject(uint32_t entity, int32_t coverType) = 0;
    virtual void DrawTriangles(const Inv::RefBase& texture, const RenderProxy::Vertex* vertices,
                               uint32_t count) = 0;
};

// The aimed move of a frame; without a target the query is empty.
struct CoverPreviewFrame
{
    bool hasTarget = false;
    Math::Vector3f target;
    Math::Vector3f facing;
    uint32_t hovered = 0;
    std::vector<uint32_t> subSelection;  // live visuals' entity ids
    std::vector<uint32_t> selected;
};

struct CoverPreviewIcon
{
    Inv::RefBase texture;
    std::array<RenderProxy::Vertex, 6> vertices{};
    bool shown = false;
    bool showOnConfirm = false;
};

class MoveCoverPreview
{
public:
    explicit MoveCoverPreview(CoverPreviewScene& scene);
    ~MoveCoverPreview();
    MoveCoverPreview(const MoveCoverPreview&) = delete;
    MoveCoverPreview& operator=(const MoveCoverPreview&) = delete;

    void Update(float elapsed, const CoverPreviewFrame& frame);
    void Compute(const CoverPreviewWorld& world);
    void Render();

    // Script show and hide (and the letterbox) move the enable counter; below 1 nothing runs.
    void Show() { ++m_enable; }
    void Hide() { --m_enable; }
    int32_t GetEnableCount() const { return m_enable.load(); }
    void SetDebug(bool on) { on ? ++m_debug : --m_debug; }
    int32_t GetDebugCount() const { return m_debug.load(); }
    // The pending-order queue gave an order for the selection.
    void Confirm() { m_confirm.exchange(0); }

    CoverPreviewQuery GetQuery() const;
    std::vector<CoverPreviewPlacement> GetPlacements() const;
    uint32_t GetPreviewedSquad() const;
    const std::vector<CoverPreviewIcon>& GetCurrentIcons() const { return m_current; }
    const std::vector<CoverPreviewIcon>& GetConfirmedIcons() const { return m_confirmed; }
    float GetBlinkTimer() const { return m_blinkTimer; }

    // The basis of a member at `position` in an object's cover: the quarter turn that faces it
    // from the object's side it stands on, times the object's rotation.
    static std::array<Math::Vector3f, 3> QuarterTurnAt(const CoverPreviewCover& cover,
                                                       const Math::Vector2f& position);

private:
    CoverPreviewIcon MakeIcon(const CoverPreviewPlacement& placement) const;
    void LayoutPlacements(const CoverPreviewWorld& world, uint32_t squad,
                          const Math::Vector2f& target, const Math::Vector2f& facing);

    CoverPreviewScene& m_scene;
    std::atomic<int32_t> m_enable{1};
    std::atomic<int32_t> m_debug{0};
    std::atomic<int32_t> m_confirm{1};
    std::vector<CoverPreviewIcon> m_current;
    std::vector<std::pair<uint32_t, int32_t>> m_coverObjects;  // (entity, cover type)
    std::vector<CoverPreviewIcon> m_confirmed;
    float m_blinkTimer = 0.0f;

    mutable Plat::RecursiveMutex m_mutex;
    CoverPreviewQuery m_query;
    std::vector<CoverPreviewPlacement> m_placements;
    bool m_blinking = false;
    uint32_t m_previewedSquad = 0;
};

// The preview's questions answered by the game world for the local player: control and default
// commands as the cursor classification asks them, the squad's formation extension and the
// formation that the cover type at the target selects, the simulation's cover at a position
// and the squad leader's cover table. The layout marks a fresh occupancy grid and neither
// jitters nor searches cover, so it draws no simulation random numbers and changes nothing.
// Main thread, between simulation steps, as Compute runs.
class GameCoverPreviewWorld final : public CoverPreviewWorld
{
public:
    // `localPlayer` is null for an observer, who controls nothing.
    GameCoverPreviewWorld(const World& world, const Player* localPlayer);

    bool EntityExists(uint32_t entity) const override;
    bool LocalPlayerControlsAllEntities(std::span<const uint32_t> entities) const override;
    bool HasPosture(uint32_t entity) const override;
    uint32_t SquadOf(uint32_t entity) const override;
    bool IsAliveAndSpawned(uint32_t entity) const override;
    bool IsPointInsideWorld(const Math::Vector3f& point) const override;
    int32_t SquadDefaultCommand(uint32_t squad, uint32_t hovered,
                                const Math::Vector3f* point) const override;
    // The squad's remembered attackers of the last 40 ticks, else its close enemies.
    bool ThreatDirection(uint32_t squad, const Math::Vector2f& target,
                         Math::Vector2f& direction) const override;
    Math::Vector2f SquadPosition(uint32_t squad) const override;
    bool LayoutSquad(uint32_t squad, const Math::Vector2f& target, const Math::Vector2f& facing,
                     std::vector<std::pair<uint32_t, Math::Vector2f>>& out) const override;
    std::vector<uint32_t> SquadMembers(uint32_t squad) const override;
    CoverPreviewCover CoverAt(const Math::Vector2f& position) const override;
    bool LeaderSafeInCover(uint32_t squad, int32_t coverType) const override;
    CoverPreviewTypeFlags TypeFlags(int32_t coverType) const override;

private:
    const Squad* FindSquad(uint32_t id) const;

    const World& m_world;
    GameCursorWorld m_rules;
};

// The frame side over the interface: the movie manager's pointer flag, the world's bounds and
// terrain, the cover tuning's icons and flash actions, the UI mirror's entities and their
// animator visuals, and the UI render proxy. Main thread.
class GameCoverPreviewScene final : public CoverPreviewScene
{
public:
    // `world` gives the terrain (null: flat ground at height 0).
    GameCoverPreviewScene(const UIWorld& uiWorld, const World* world);

    bool IsPointerOverUI() const override;
    Math::Vector3f ClampPositionToWorld(const Math::Vector3f& point) const override;
    // The terrain and walkable surfaces, and water standing above the ground.
    float TerrainHeight(float x, float z) const override;
    std::string PreviewIconName(int32_t coverType, bool object) const override;
    Inv::RefBase PreviewIconTexture(int32_t coverType, bool object) const override;
    bool HasObjectCover(uint32_t entity) const override;
    // The cover type's "cover_object_flash_action"; nothing for the invalid name.
    void FlashCoverObject(uint32_t entity, int32_t coverType) override;
    void DrawTriangles(const Inv::RefBase& texture, const RenderProxy::Vertex* vertices,
                       uint32_t count) override;

private:
    const UIWorld& m_uiWorld;
    const World* m_world;
};

// The preview icon of a cover type from the tuning blueprint's cover bag: the object cover's
// icon when `objectCover` is set, else the terrain's. An empty name, a missing tuning group or
// cover bag, and an index outside the cover-type table give an invalid reference.
Inv::RefBase GetCoverPreviewIcon(int32_t coverType, bool objectCover);
