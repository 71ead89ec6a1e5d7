#pragma once

// The team-colour manager: the paints, the default chapters of the configuration files (read
// in sorted key order, since paint indices travel between machines), the player's own chapters,
// the default badges, and at match time every player's colour scheme and per-entity overrides,
// which it turns into variables and an event of an entity's actor. Also the chapters the match
// set-up knows by name with their kind, and the badges it knows. One object, created by the
// "TeamColour Manager" step. Reached from the front end, the simulation's player observer and
// network callbacks: every operation holds the manager's mutex.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemod/mod/armycolours.h"
#include "game/gamemod/mod/imodplayerobserver.h"
#include "game/gamemod/mod/teamcolourchapter.h"

class Entity;
class ModActor;
class Velloc;

class TeamColourManager : public IModPlayerObserver
{
public:
    // Chapter kinds: built-in schemes and the two kinds of the user's own.
    static constexpr int32_t kChapterBuiltIn = 0;
    static constexpr int32_t kChapterUser = 1;
    static constexpr int32_t kChapterUserShared = 2;

    // The one manager, null before Create and after Destroy.
    static TeamColourManager* Instance();
    static void Create();
    static void Destroy();

    // Chapters
    // `usable`: whether the local user may field the chapter in a match.
    void AddChapter(std::u16string_view name, int32_t kind, bool usable);
    // First chapter check: a chapter of that name with kind 1 or 2.
    bool IsCustomChapter(std::u16string_view name) const;
    // Second chapter check: the chapter may be fielded.
    bool IsChapterUsable(std::u16string_view name) const;

    // Badges: the default badges of the team-colour configuration and the custom ones.
    void AddBadge(std::string_view texturePath);
    // The path is one of the known badges (ignoring ASCII case).
    bool IsKnownBadge(std::string_view texturePath) const;

    // Configuration
    static constexpr const char* kPaintsPath = "data:config\\armyPainterColours.lua";
    static constexpr const char* kChaptersPath = "data:config\\defaultChapterColours.lua";
    static constexpr const char* kBadgeFolder = "data:art\\badges\\units\\";
    static constexpr uint8_t kUnknownRace = 255;
    // A race name to its id (kUnknownRace when unknown).
    using RaceLookup = std::function<uint8_t(std::string_view name)>;
    struct DefaultBadge
    {
        std::string path;  // lower case
        int32_t helpTextID = 0;
        bool armyPainterVisibility = false;
        std::vector<uint8_t> usableRaces;
    };
    // Reads the paints and default badges, then the default chapters. A file that does not
    // load or lacks its table leaves its lists empty, traced once; entries that lack a
    // required key are skipped.
    void LoadConfiguration(const std::string& paintsPath, const std::string& chaptersPath,
                           const RaceLookup& races);
    size_t GetPaintCount() const;
    TeamColourInfo GetPaint(int32_t index) const;  // paint 0 for an index out of range
    std::vector<DefaultBadge> GetDefaultBadges() const;
    // The index of the first paint of that name (first 63 characters); 0, traced, when none.
    int32_t GetDefaultPaintIndex(std::string_view name) const;
    // The default badge at the index; beyond the list the empty badge (ArmyColours::kNoBadge),
    // traced.
    DefaultBadge GetDefaultBadge(int32_t index) const;
    // The index of the default badge with that path (case ignored); an unknown path gives the
    // empty badge's index (0 when the configuration lacks it), traced.
    int32_t GetDefaultBadgeIndex(std::string_view path) const;

    // Chapters
    std::vector<Chapter> GetDefaultChapterList(uint8_t raceId) const;
    std::vector<Chapter> GetRaceChapterList(uint8_t raceId) const;
    bool IsDefaultChapterName(std::u16string_view keyName) const;
    // The first default chapter of that key (case ignored); else the first default chapter of
    // the lowest race.
    Chapter FindChapter(std::string_view name) const;
    // User chapters first, then default ones; beyond both the race's first default chapter.
    Chapter GetChapterAt(uint8_t raceId, size_t index) const;
    // Validates the chapter (Validate) and appends it to its race's user list unless its key
    // is a default chapter's; false when it was not added.
    bool AddUserChapter(Chapter chapter);
    // Replaces the user chapter at the index of the race's list with the chapter, validated
    // (Validate) and kept for that race; false (nothing changed) for an index outside the list
    // or a chapter that does not validate for the race.
    bool StoreUserChapter(uint8_t raceId, int32_t index, Chapter chapter);
    // Removes the user chapter at the index (the later ones move up); false for an index
    // outside the list.
    bool DeleteUserChapter(uint8_t raceId, int32_t index);
    // Reads teamColours.userDefinedColours.<race name>[n] of a profile's settings.
    void LoadUserChapters(Velloc& profile, const RaceLookup& races);

    // The profile's part: its user chapters, then the last chapter used per race (for the
    // races of `raceIds`, the race blueprints' ids in index order).
    static constexpr const char* kUnknownRacePathName = "Unknown_RacePathName";
    // A race id to its path name (empty when no race blueprint has the id).
    using RaceNamer = std::function<std::string(uint8_t raceId)>;
    void LoadProfile(Velloc& profile, const RaceLookup& races, const std::vector<uint8_t>& raceIds);
    // Rewrites teamColours.userDefinedColours (per race path name, chapters from 1) and
    // teamColours.lastUsedChapters (per race path name, "chapterIndex").
    void SaveProfile(Velloc& profile, const RaceNamer& names) const;
    // Every race of `raceIds` at index 0 when no race is known yet; else every index back to 0.
    void ResetLastUsedChapters(const std::vector<uint8_t>& raceIds);
    // The last chapter index used for the race; -1 for a race not known.
    int32_t LookupIndex(uint8_t raceId) const;
    // Only for a race already known.
    void SetLastUsedChapterIndex(uint8_t raceId, int32_t index);
    // A user chapter must have one race; paint indices out of range become 0 (traced) and a
    // badge that is no default badge of its race becomes the no-badge texture (traced).
    bool Validate(Chapter& chapter) const;

    // Match colours
    // The scheme a peer's colour record describes, checked: paint indices outside the paint
    // list become 0, a pattern no default chapter uses becomes 0, and a badge that names no
    // default badge becomes the no-badge texture.
    Chapter ChapterFromColourRecord(const ArmyColours& record) const;
    // The record of a scheme, as the match set-up publishes it.
    ArmyColours ToColourRecord(const Chapter& chapter) const;
    void SetPlayerChapter(uint32_t playerId, const Chapter& chapter);
    // The player's scheme of four paint indices, a pattern and the default badge of that index
    // (its path cut to 255 characters).
    void SetPlayerColoursByIndex(uint32_t playerId, int32_t primary, int32_t secondary,
                                 int32_t tint, int32_t extra, int32_t pattern, int32_t badge);
    // The player's scheme of four paints by name (GetDefaultPaintIndex), a badge path copied as
    // given (at most 255 characters) and the pattern as decimal text (0 for none or empty).
    void SetPlayerColoursByName(uint32_t playerId, std::string_view primary,
                                std::string_view secondary, std::string_view tint,
                                std::string_view extra, std::string_view badgePath,
                                const char* pattern);
    // The player's scheme; without one, the first default chapter of the race (stored, traced).
    Chapter GetPlayerChapter(uint32_t playerId, uint8_t raceId);
    bool HasPlayerChapter(uint32_t playerId) const;
    // The player's online level as the match set-up gave it, which chooses the level models
    // of its wargear; -1 for a player not given one.
    void SetPlayerOnlineLevel(uint32_t playerId, int32_t level);
    int32_t GetPlayerOnlineLevel(uint32_t playerId) const;
    // Per-entity overrides
    void SetEntityChapter(uint32_t entityId, const Chapter& chapter);
    // The chapter FindChapter gives for the name becomes the entity's override.
    void SetEntityChapterByName(uint32_t entityId, std::string_view chapterName);
    bool FindEntityChapter(uint32_t entityId, Chapter& out) const;
    void RemoveEntityChapter(uint32_t entityId);
    // A copy of the slot's paint with the colour (0x00RRGGBB) appended to the paints, the
    // entity's scheme (override, else `owner`) pointing at it; the new override.
    Chapter SetEntityPaintColour(uint32_t entityId, const Chapter& owner, int32_t slot,
                                 uint32_t colour);
    // Colours the actor: the four paints' colour and specular numbers, the badge and the
    // pattern as key variables, then the event "system/Set_Team_Colour".
    void ApplyChapterToActor(ModActor& actor, const Chapter& chapter) const;
    // "Team": 0 in a match of one player, else player id - Base_PlayerID + 1.
    static void SetTeamNumber(ModActor& actor, uint32_t playerId, size_t playerCount);
    // Colours the entity's actor with the colouring player's scheme and team number (an
    // entity override is not consulted). The colouring player is the owner, except that a
    // strategic point of an ally of the local player shows the local player's colours.
    // Nothing without an owner or an actor, for a colouring player of the reserved game team
    // 10001, or, in the survival game types, of a game team other than 0.
    void ApplyEntityColours(const Entity& entity);

    // A match's start and end. OnSimStart gives the players their schemes, every player
    // without one its race's first default chapter, and colours every entity of the world's
    // players; SimShutdown drops the match schemes and overrides and removes the paints added
    // during the match.
    struct MatchPlayer
    {
        uint32_t playerId = 0;
        uint8_t raceId = kUnknownRace;
        // The player's colour record of the match set-up (null: none).
        const ArmyColours* colours = nullptr;
    };
    // `campaignChapters` (a campaign match): the chapter name of each player index, see
    // CampaignChapterNames; the players named get that chapter (FindChapter). Otherwise each
    // player with a colour record gets its scheme (ChapterFromColourRecord).
    void OnSimStart(const std::vector<MatchPlayer>& players,
                    const std::vector<std::string>* campaignChapters = nullptr);
    // The chapters of a campaign match's players by index: the campaign's two player
    // chapters (in the other order on a networked campaign's machine that does not host,
    // unless the army builder made them), then the chapter of each computer player of the
    // current mission (empty: that player gets none).
    static std::vector<std::string> CampaignChapterNames(
        const std::vector<std::string>& playerChapters, bool armyBuilder, bool joinedNetworked,
        const std::vector<std::string>& computerChapters);
    void SimShutdown();
    int32_t GetAddedPaintCount() const;

    // While suppressed (calls nest, a release below 0 is ignored), an entity a player gains
    // keeps its colours: an ownership change that is not to re-colour.
    void SuppressColours(bool suppress);
    // The player observer, attached to the world's players from OnSimStart until SimShutdown
    // or the player's end: an entity gained is coloured (unless suppressed) or added to the
    // world coloured; one that leaves a player loses its override, and a strategic point that
    // leaves, or any entity destroyed, shows no team number.
    void OnEntityAdded(ModPlayer& player, Entity& entity) override;
    void OnEntityRemoved(ModPlayer& player, Entity& entity) override;
    void OnPlayerNotify6(ModPlayer& player, Entity& entity) override;
    void OnPlayerNotify7(ModPlayer& player, Entity& entity) override;
    void OnPlayerCode(ModPlayer& player) override;

private:
    struct ChapterEntry
    {
        std::u16string name;
        int32_t kind = kChapterBuiltIn;
        bool usable = true;
    };
    const ChapterEntry* FindEntry(std::u16string_view name) const;
    bool IsDefaultChapterNameLocked(std::u16string_view keyName) const;
    Chapter FirstDefaultChapter(uint8_t raceId) const;
    int32_t FindPaintLocked(std::string_view name) const;
    bool IsDefaultBadgeFor(std::string_view path, uint8_t raceId, bool anyRace) const;

    // Guards everything below; recursive, so that an operation may call another.
    mutable std::recursive_mutex m_mutex;
    std::vector<ChapterEntry> m_chapters;
    std::vector<std::string> m_badges;
    std::vector<TeamColourInfo> m_paints;
    std::vector<DefaultBadge> m_defaultBadges;
    std::map<uint8_t, std::vector<Chapter>> m_defaultChapters;
    std::map<uint8_t, std::vector<Chapter>> m_userChapters;
    std::map<uint8_t, int32_t> m_lastUsedChapters;
    std::map<uint32_t, Chapter> m_playerChapters;
    std::map<uint32_t, int32_t> m_playerOnlineLevels;
    std::map<uint32_t, Chapter> m_entityChapters;
    int32_t m_addedPaintCount = 0;
    int32_t m_colourSuppressDepth = 0;
    // The players observed, by id (a player may be gone when the match ends).
    std::vector<uint32_t> m_observedPlayers;
};
