#pragma once

// The cursor classification's questions answered by the game world for the local player.
//
// Every answer looks its ids up in the world afresh (an id that is gone answers false, 0 or
// nothing) and keeps nothing between calls but the world and the local player's id; the
// simulation's own rules decide (the squad and entity command prioritisers, the capture and
// hold checks, the cover queries, the ability and direct-fire extensions). The queries leave
// no entries in the control-flow log. Main thread, between simulation steps, as Compute runs.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/gamemodui/cursorclassifier.h"

class Entity;
class ModPlayer;
class Player;
class Squad;
class World;

class GameCursorWorld final : public CursorWorld
{
public:
    // `localPlayer` is null for an observer, who controls nothing.
    GameCursorWorld(const World& world, const Player* localPlayer);

    // Resolution
    bool EntityExists(uint32_t entity) const override;
    bool SquadExists(uint32_t squad) const override;
    std::vector<uint32_t> SquadMembers(uint32_t squad) const override;

    // Survival: the match rules' game type; the local player's hero squad
    // (HUDQueries::FindLocalHeroSquad); the survival manager's drop check.
    bool IsSurvivalGame() const override;
    uint32_t LocalHeroSquad() const override;
    bool CanLocalPlayerTakeDrop(uint32_t entity) const override;

    // Control: false without a player or for one out of the game, and for an id that is gone;
    // true for an empty group.
    bool LocalPlayerControlsAllSquads(std::span<const uint32_t> squads) const override;
    bool LocalPlayerControlsAllEntities(std::span<const uint32_t> entities) const override;
    // Each squad's (entity's) default command from its prioritiser, then the prioritiser's
    // preferred one among them. The position is the ground point, else the hovered entity's.
    int32_t SquadDefaultCommand(std::span<const uint32_t> squads, uint32_t hovered,
                                const Math::Vector3f* ground) const override;
    int32_t EntityDefaultCommand(std::span<const uint32_t> entities, uint32_t hovered,
                                 const Math::Vector3f* ground) const override;
    bool IsPointInsideWorld(const Math::Vector3f& point) const override;

    bool IsSquadInMeleeStance(uint32_t squad) const override;
    // The squad may use direct fire and a spawned member has a direct-fire extension.
    bool IsSquadInDirectFireMode(uint32_t squad) const override;

    bool HasStrategicPoint(uint32_t entity) const override;
    bool HasHold(uint32_t entity) const override;
    bool HasWargearDrop(uint32_t entity) const override;

    bool CanSquadCapture(uint32_t squad) const override;
    bool CanSquadCapturePoint(uint32_t squad, uint32_t point) const override;
    bool CanSquadEnterHold(uint32_t squad, uint32_t hold) const override;

    // The cover tuning's cursor of the cover type at the point (terrain or a cover object).
    CursorCover CoverAt(const Math::Vector3f& point, bool& providedByEntity) const override;

    // A valid target is alive and spawned; the ability is the squad's default ability for it.
    bool IsValidAbilityTarget(uint32_t entity) const override;
    std::optional<CursorAbility> SquadTargetAbility(uint32_t squad, uint32_t targetEntity,
                                                    const Math::Vector3f& point) const override;
    bool IsAnyEntityConscious(uint32_t squad) const override;

    // The extension's current cursor (the invalid key when its blueprint names none).
    std::optional<Dictionary::Key> DirectFireCursor(uint32_t entity) const override;

private:
    const Entity* FindEntity(uint32_t id) const;
    const Squad* FindSquad(uint32_t id) const;
    const ModPlayer* FindLocalPlayer() const;

    const World& m_world;
    uint32_t m_localPlayerID;
};
