#pragma once

// What a right click would do with the current selection on the thing under the pointer.
//
// The frame never asks the simulation directly: it describes the pointer target and the
// selection by ids (a CursorQuery), stores that description when its CRC-32 changed, and reads
// the class computed for the stored description. The full refresh between simulation steps
// (main thread, never while a step runs) computes that class against the game world through
// CursorWorld. Every field sits under the classifier's recursive lock.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/dictionary.h"

// The classes of a pointer target; CursorKeyForClass turns them into cursor names.
enum CursorClass : int32_t
{
    kCursorNothing = 0,
    kCursorAttack = 1,
    kCursorMeleeAttack = 2,
    kCursorMove = 3,  // internal: never left as the result
    kCursorMoveOutside = 4,
    kCursorCapture = 5,
    kCursorCaptureRefused = 6,
    kCursorBuild = 7,
    kCursorLightCover = 8,
    kCursorHeavyCover = 9,
    kCursorEntityLightCover = 10,
    kCursorGarrison = 11,
    kCursorGarrisonRefused = 12,
    kCursorAbility = 13,
    kCursorPickup = 14,
    kCursorDirectFire = 15,
    kCursorUnknown = 16,
};

// Default command codes the classification tells apart.
enum CursorCommandCode : int32_t
{
    kCursorCmdNone = 0,
    kCursorCmdEntityAttack = 9,
    kCursorCmdSquadMove = 44,
    kCursorCmdSquadBuild = 46,
    kCursorCmdSquadCapture = 47,
    kCursorCmdSquadAttack = 48,
    kCursorCmdSquadAbility = 53,
    kCursorCmdSquadLoad = 56,
    kCursorCmdSquadPickup = 74,
};

// What the pointer is over.
struct CursorTarget
{
    uint32_t hoveredEntity = 0;  // UI entity id; 0 when the pointer is over no entity
    bool hasGround = false;
    Math::Vector3f ground;  // the terrain point under the pointer; (0, 0, 0) without one
    bool ghost = false;     // the thing under the pointer is a planned-structure ghost
};

// A stored description: ids only, so it can be kept and compared safely.
struct CursorQuery
{
    CursorTarget target;
    std::vector<uint32_t> selected;  // selected UI entities
    std::vector<uint32_t> squads;    // squads of the sub-selection
    std::vector<uint32_t> loose;     // sub-selection entities of no squad
    uint32_t checksum = 0;
};

// The CRC-32 of a description (from 0): the hovered id and the ghost byte when an entity is
// hovered, else the 12 bytes of the ground point; then every selected, squad and loose id.
uint32_t ComputeCursorQueryChecksum(const CursorQuery& query);

// Cover the ground point gets, as the cover tuning's "cursor" setting names it.
enum class CursorCover
{
    None,
    Light,
    Heavy,
};

// The ability a squad would use on a target: the cursors of its ability bag.
struct CursorAbility
{
    Dictionary::Key good;  // "cursor_good"
    Dictionary::Key bad;   // "cursor_bad"
};

// The game world's rules for the local player, asked by ids. Called only from Compute, which
// runs between simulation steps; an implementation reads the world under its owner's lock.
class CursorWorld
{
public:
    virtual ~CursorWorld() = default;

    // Resolution: live, known objects only.
    virtual bool EntityExists(uint32_t entity) const = 0;
    virtual bool SquadExists(uint32_t squad) const = 0;
    virtual std::vector<uint32_t> SquadMembers(uint32_t squad) const = 0;

    // Survival games (game-type bits 0x20 or 0x40) classify for the local hero squad alone.
    virtual bool IsSurvivalGame() const = 0;
    virtual uint32_t LocalHeroSquad() const = 0;  // 0 when there is none
    // Whether the local player may take that drop in a survival game.
    virtual bool CanLocalPlayerTakeDrop(uint32_t entity) const = 0;

    virtual bool LocalPlayerControlsAllSquads(std::span<const uint32_t> squads) const = 0;
    virtual bool LocalPlayerControlsAllEntities(std::span<const uint32_t> entities) const = 0;
    // Default commands against the hovered entity (0 for none) and the ground point (null for
    // none); 0 when there is no command.
    virtual int32_t SquadDefaultCommand(std::span<const uint32_t> squads, uint32_t hovered,
                                        const Math::Vector3f* ground) const = 0;
    virtual int32_t EntityDefaultCommand(std::span<const uint32_t> entities, uint32_t hovered,
                                         const Math::Vector3f* ground) const = 0;
    virtual bool IsPointInsideWorld(const Math::Vector3f& point) const = 0;

    virtual bool IsSquadInMeleeStance(uint32_t squad) const = 0;
    virtual bool IsSquadInDirectFireMode(uint32_t squad) const = 0;

    // Extensions of the hovered entity.
    virtual bool HasStrategicPoint(uint32_t entity) const = 0;
    virtual bool HasHold(uint32_t entity) const = 0;
    virtual bool HasWargearDrop(uint32_t entity) const = 0;

    virtual bool CanSquadCapture(uint32_t squad) const = 0;
    // Without a visibility test.
    virtual bool CanSquadCapturePoint(uint32_t squad, uint32_t point) const = 0;
    // With the squad's own checks on and the further options off.
    virtual bool CanSquadEnterHold(uint32_t squad, uint32_t hold) const = 0;

    // The cover at a point; providedByEntity is set when an entity's cover wins there.
    virtual CursorCover CoverAt(const Math::Vector3f& point, bool& providedByEntity) const = 0;

    // Abilities: whether the entity is a valid ability target, the ability the squad would use
    // on the target (hovered entity, else the point), and whether any member is conscious.
    virtual bool IsValidAbilityTarget(uint32_t entity) const = 0;
    virtual std::optional<CursorAbility> SquadTargetAbility(uint32_t squad, uint32_t targetEntity,
                                                            const Math::Vector3f& point) const = 0;
    virtual bool IsAnyEntityConscious(uint32_t squad) const = 0;

    // The cursor of the entity's direct-fire extension; nothing when it has none.
    virtual std::optional<Dictionary::Key> DirectFireCursor(uint32_t entity) const = 0;
};

class CursorClassifier
{
public:
    CursorClassifier();
    ~CursorClassifier();
    CursorClassifier(const CursorClassifier&) = delete;
    CursorClassifier& operator=(const CursorClassifier&) = delete;

    // Once per frame from the cursor choice: the class computed for this description, or
    // kCursorUnknown when it replaced the stored one. While the class is kCursorDirectFire a
    // new description is not stored and kCursorDirectFire is answered.
    int32_t Submit(const CursorTarget& target, std::span<const uint32_t> selected,
                   std::span<const uint32_t> squads, std::span<const uint32_t> loose);
    // Once per frame from the selection's update: stores the description when it changed,
    // whatever the stored class.
    void RefreshQuery(const CursorTarget& target, std::span<const uint32_t> selected,
                      std::span<const uint32_t> squads, std::span<const uint32_t> loose);
    // From the full refresh after a step: the class, command code and cursors of the stored
    // description. Never changes the description.
    void Compute(const CursorWorld& world);

    int32_t GetClass() const;
    int32_t GetCommandCode() const;
    Dictionary::Key GetAbilityCursor() const;
    Dictionary::Key GetDirectFireCursor() const;
    // A copy of the stored description.
    CursorQuery GetQuery() const;

private:
    struct Resolved
    {
        std::vector<uint32_t> selected;
        std::vector<uint32_t> squads;
        std::vector<uint32_t> loose;
    };

    bool Resolve(const CursorWorld& world, Resolved& out) const;
    int32_t ClassifyForSelection(const CursorWorld& world, const Resolved& groups,
                                 int32_t& command) const;
    int32_t ClassifyForSquads(const CursorWorld& world, const Resolved& groups,
                              int32_t& command) const;
    int32_t PickupClass(const CursorWorld& world) const;
    int32_t CoverClass(const CursorWorld& world) const;
    Dictionary::Key FindAbilityCursor(const CursorWorld& world, const Resolved& groups) const;
    Dictionary::Key FindDirectFireCursor(const CursorWorld& world, const Resolved& groups) const;

    mutable Plat::RecursiveMutex m_mutex;
    CursorQuery m_query;
    int32_t m_class = kCursorUnknown;
    int32_t m_command = kCursorCmdNone;
    Dictionary::Key m_abilityCursor;
    Dictionary::Key m_directFireCursor;
};

// The cursor name of a class: the ability cursor for kCursorAbility ("ablty" when invalid),
// the direct-fire cursor for kCursorDirectFire ("crsr" when invalid), "crsr" for the unknown
// class and every value outside the table.
Dictionary::Key CursorKeyForClass(int32_t cursorClass, const CursorClassifier& classifier);
