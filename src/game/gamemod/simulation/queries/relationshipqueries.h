#pragma once

// The relationship questions that target validation asks of a player and an entity or squad:
// may the player control it, is it the player's own or an ally's, is it hostile. Two players are
// allies (or enemies) when the game world's relationship says so in both directions
// (World::QueryRelationship: 0 at war, 1 allied). A player controls what it owns; holds that
// carry a player's squads join these answers with the holds. Null arguments answer false.

class Entity;
class Player;
class Squad;

// The match rules' control test (ModPlayer::CanControlEntity: among others the player's own
// entity, or a hold that carries one of its squads). False for null arguments.
bool CanPlayerControlEntity(const Player* player, const Entity* entity);
// The player's own squad. False for null arguments.
bool CanPlayerControlSquad(const Player* player, const Squad* squad);

// The player controls it, or its owner and the player are allies both ways; false for an
// unowned object.
bool IsEntityOwnedOrAllied(const Player* player, const Entity* entity);
bool IsSquadOwnedOrAllied(const Player* player, const Squad* squad);

// The player does not control it and its owner and the player are enemies both ways; false for
// an unowned object. A hold with squads inside is hostile only by its occupant test.
bool IsEntityHostileToPlayer(const Entity* entity, const Player* player);
// The occupant test of a hold with squads inside: the player sees one of its occupants
// (Hold::HasVisibleOccupant). True for an entity that holds no squads.
bool PassesHoldOccupantTest(const Entity& entity, const Player& player);
bool IsSquadHostileToPlayer(const Player* player, const Squad* squad);
