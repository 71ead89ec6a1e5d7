#pragma once

// The team-colour manager: the paints, the default chapters of the configuration files (read
// in sorted key order, since paint indices travel between machines), the player's own chapters,
// the default badges, and at match time every player's colour scheme and per-entity overrides,
// which it turns into variables and an event of an entity's actor. Also the chapters the match
// set-up knows by name with their kind, and the badges: the default badges of the
// configuration and the custom ones of the player's badge folder "badges:", which travel to
// the other machines of a network match on the message family 'TMCB' (CustomBadgeMessage) and
// lie there in a folder named by their owner's user id. One object, created by the
// "TeamColour Manager" step. Reached from the front end, the simulation's player observer and
// network callbacks: every operation holds the manager's mutex.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/gamemod/mod/armycolours.h"
#include "game/gamemod/mod/imodplayerobserver.h"
#include "game/gamemod/mod/teamcolourchapter.h"

class Entity;
class ModActor;
class Velloc;

// A badge: the emblem texture painted on units.
struct Badge
{
    // A default badge: the text of its help text id (empty when it has none); a custom badge:
    // its file name.
    std::u16string name;
    std::string path;  // lower case, at most 255 characters
    // A custom badge: the CRC-32 of its file; 0 for a default badge.
    uint32_t crc = 0;
    int32_t helpTextID = 0;  // default badges
    std::vector<uint8_t> usableRaces;
    // Offered to the player; always set for a custom badge.
    bool armyPainterVisibility = false;

    // The race is one of the usable races and the badge is offered.
    bool IsUsableByRace(uint8_t raceId) const;

    friend bool operator==(const Badge&, const Badge&) = default;
};

class TeamColourManager : public IModPlayerObserver
{
public:
    // What the badges need of the program around the manager: the current network match and
    // its message channel, the profile's option, the slot records' reader, the picture decoder
    // and the races. The game's link implements it over the network manager; a test gives its
    // own. Without services there are no custom badges and no exchange.
    class BadgeServices
    {
    public:
        struct Slot
        {
            int32_t status = 0;
            uint64_t userID = 0;
            std::u16string name;
            std::vector<uint8_t> metaData;  // the occupant's published slot record
        };
        struct MatchState
        {
            uint64_t matchID = 0;
            uint64_t hostUserID = 0;
            int32_t matchType = 0;
            uint32_t matchState = 0;
            bool rated = false;
            std::vector<Slot> slots;
        };

        virtual ~BadgeServices() = default;
        // The current match; false when not in one.
        virtual bool GetMatchInfo(MatchState& out) const = 0;
        // The user id of the local player's entry in the match; false without one.
        virtual bool GetLocalPlayerID(uint64_t& out) const = 0;
        virtual bool IsMatchHost() const = 0;
        virtual bool GetStationOfUser(uint64_t userID, uint64_t& stationID) const = 0;
        // Sends a CustomBadgeMessage payload on 'TMCB' to the station; false when not sent.
        virtual bool SendToStation(uint64_t stationID, const std::vector<uint8_t>& payload) = 0;
        // The profile option live.AllowCustomBadges: true when absent, false without a profile.
        virtual bool AllowCustomBadges() const = 0;
        // The colour record of a slot's published record; false when it does not read.
        virtual bool ParseColourRecord(const std::vector<uint8_t>& metaData,
                                       ArmyColours& out) const = 0;
        // The size of a PNG picture; false for bytes that do not decode as one.
        virtual bool ReadPictureSize(const uint8_t* bytes, size_t size, int32_t& width,
                                     int32_t& height) const = 0;
        // The race blueprints' race ids in index order.
        virtual std::vector<uint8_t> GetRaceIDs() const = 0;
    };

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
    // The path is one of the known badges (ignoring ASCII case), or a custom badge path of the
    // badge folder, which the match set-up resolves for its owner (ResolveSetupBadge).
    bool IsKnownBadge(std::string_view texturePath) const;

    // Configuration
    static constexpr const char* kPaintsPath = "data:config\\armyPainterColours.lua";
    static constexpr const char* kChaptersPath = "data:config\\defaultChapterColours.lua";
    static constexpr const char* kBadgeFolder = "data:art\\badges\\units\\";
    static constexpr uint8_t kUnknownRace = 255;
    // A race name to its id (kUnknownRace when unknown).
    using RaceLookup = std::function<uint8_t(std::string_view name)>;
    // Reads the paints and default badges, then the default chapters. A file that does not
    // load or lacks its table leaves its lists empty, traced once; entries that lack a
    // required key are skipped.
    void LoadConfiguration(const std::string& paintsPath, const std::string& chaptersPath,
                           const RaceLookup& races);
    size_t GetPaintCount() const;
    TeamColourInfo GetPaint(int32_t index) const;  // paint 0 for an index out of range
    std::vector<Badge> GetDefaultBadges() const;
    // The index of the first paint of that name (first 63 characters); 0, traced, when none.
    int32_t GetDefaultPaintIndex(std::string_view name) const;
    // The default badge at the index; beyond the list the empty badge (ArmyColours::kNoBadge),
    // traced.
    Badge GetDefaultBadge(int32_t index) const;
    // The index of the default badge with that path (case ignored); an unknown path gives the
    // empty badge's index (0 when the configuration lacks it), traced.
    int32_t GetDefaultBadgeIndex(std::string_view path) const;

    // Custom badges and their exchange
    static constexpr const char* kCustomBadgeAlias = "badges";
    static constexpr const char* kCustomBadgePattern = "badges:*.*";
    static constexpr int32_t kMaxCustomBadgeSide = 128;
    static constexpr size_t kMaxCustomBadgeBytes = 0xE000;  // 57344
    // The services the custom badges use (not owned; null removes them).
    void SetBadgeServices(BadgeServices* services);
    // The first default badge of that path (first 255 characters, case ignored), else the
    // first such custom badge, else the empty badge (traced).
    Badge GetBadge(std::string_view path) const;
    std::vector<Badge> GetCustomBadges() const;
    // Lists every PNG file of the badge folder that is at most 128 x 128 pixels and 57344
    // bytes as a custom badge (replacing an earlier listing); each refused file is traced. The
    // number accepted, which adds to the most badges a race chooses from.
    size_t LoadCustomBadges();
    int32_t GetMaxBadgesPerRace() const;
    // The path lies in the badge folder (its alias is "badges", case ignored).
    static bool IsCustomBadgePath(std::string_view path);
    // Where the copy of an owner's custom badge lies: "badges:<owner id decimal>/<file name>".
    // False, traced, unless the owner's path is in the badge folder and its file name a plain
    // name of at most 255 bytes ending in ".png".
    static bool MakeRemoteBadgePath(std::string_view ownerPath, uint64_t ownerID, std::string& out);
    // Requests every missing remote badge of the current match's slots from its owner and
    // drops the pending badges no slot names any more.
    void RequestPlayerBadges();
    void ClearPendingBadges();
    bool IsBadgePending(std::string_view path) const;
    size_t GetPendingBadgeCount() const;
    // The badge a match player's scheme uses for its published path, by the player's kind
    // (0 local human, 1 computer player, 3 remote human, 4 remote computer player), its user
    // id and the match's game type.
    std::string ResolveSetupBadge(int32_t kind, uint64_t userID, std::string_view path,
                                  uint32_t gameType) const;
    // The same for a replay played back: each candidate file must have the published CRC.
    // `players`: every player's (kind, user id) in player order.
    std::string ResolvePlaybackSetupBadge(
        int32_t kind, uint64_t userID, std::string_view path, uint32_t crc,
        const std::vector<std::pair<int32_t, uint64_t>>& players) const;
    // The listener slots: a 'TMCB' payload from a station, and a match event of that type
    // with the event's match.
    static constexpr int32_t kMatchInfoUpdated = 4;
    void OnMessageEvent(uint64_t senderStationID, const std::vector<uint8_t>& payload);
    void OnMatchEvent(int32_t eventType, const BadgeServices::MatchState& match);
    // The exchange's steps (OnMessageEvent runs the two handlers).
    bool SendBadgeRequest(uint64_t matchID, uint64_t ownerID, std::string_view ownerPath);
    void OnRequestCustomBadge(uint64_t matchID, uint64_t ownerID, std::string_view path,
                              uint64_t senderStationID);
    bool SendCustomBadge(uint64_t stationID, uint64_t matchID, uint64_t ownerID,
                         const Badge& badge);
    void OnRecvCustomBadge(uint64_t matchID, uint64_t ownerID, std::string_view path,
                           const std::vector<uint8_t>& data);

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
    // badge that is no default or custom badge usable by its race becomes the no-badge texture
    // (traced).
    bool Validate(Chapter& chapter) const;

    // Match colours
    // The scheme a peer's colour record describes, checked: paint indices outside the paint
    // list become 0, a pattern no default chapter uses becomes 0, and a badge that names no
    // default badge becomes the no-badge texture.
    Chapter ChapterFromColourRecord(const ArmyColours& record) const;
    // The record of a scheme, as the match set-up publishes it; its value is the CRC of the
    // scheme's badge (GetBadge), which the other machines check a fetched custom badge by.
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
    // Colours the actor: the four paints' colour and specular numbers, the badge (the empty
    // badge while the badge is still being fetched) and the pattern as key variables, then
    // the event "system/Set_Team_Colour".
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
        // The player's kind (GameInfo: 0 local human, 1 computer, 3 remote human, 4 remote
        // computer; -1 unknown) and user id, which resolve a custom badge.
        int32_t kind = -1;
        uint64_t userID = 0;
    };
    // `campaignChapters` (a campaign match): the chapter name of each player index, see
    // CampaignChapterNames; the players named get that chapter (FindChapter). Otherwise each
    // player with a colour record gets its scheme (ChapterFromColourRecord).
    // A custom badge of a colour record is resolved for its player by the match's game type
    // (ResolveSetupBadge), or in a replay played back (`playback`) by the record's value as the
    // badge CRC (ResolvePlaybackSetupBadge).
    void OnSimStart(const std::vector<MatchPlayer>& players,
                    const std::vector<std::string>* campaignChapters = nullptr,
                    uint32_t gameType = 0, bool playback = false);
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
    struct PendingBadge
    {
        std::string path;  // the local copy's path
        uint32_t crc = 0;
    };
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
    bool IsCustomBadgeFor(std::string_view path, uint8_t raceId) const;
    const PendingBadge* FindPending(std::string_view path) const;
    // The remote badge a slot names for its owner (GetRemoteCustomBadgeFromSlot); false when
    // the slot names none or it is here already.
    bool GetRemoteCustomBadgeFromSlot(const BadgeServices::MatchState& match,
                                      const BadgeServices::Slot& slot, uint64_t localID,
                                      std::string& remotePath, uint32_t& crc,
                                      std::string& ownerPath, uint64_t& ownerID) const;
    // The users of a badge that arrived take their colours again.
    void RecolourBadgeUsers(std::string_view path);

    // Guards everything below; recursive, so that an operation may call another.
    mutable std::recursive_mutex m_mutex;
    std::vector<ChapterEntry> m_chapters;
    std::vector<std::string> m_badges;
    std::vector<TeamColourInfo> m_paints;
    std::vector<Badge> m_defaultBadges;
    std::vector<Badge> m_customBadges;
    int32_t m_maxBadgesPerRace = 0;
    BadgeServices* m_badgeServices = nullptr;
    std::vector<PendingBadge> m_pendingBadges;  // sorted by path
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
