#pragma once

// The player list of a multiplayer match (InGamePlayerListPanel, panel slot 32): up to eight
// rows, one per player and observer, with name, ping, race icon and voice state. Outside
// free-for-all games the first team takes the upper four rows and every other team the lower
// four; free-for-all games fill the rows in order; observers take the free rows left. The list
// starts minimised, showing only the rows of players who talk, each sliding in while it talks
// and out afterwards; maximised, every row shows. A click on a name opens that user's profile
// in the overlay, one on a voice button runs the voice-button action. Connection and ping are
// refreshed once a second, the voice state every frame. Bound while there is a local player
// and the panel is visible. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "game/gamemodui/bindings/binding.h"

class SFButton;
class SFImage;
class SFText;
class SFWidget;
struct HUDMatchObserver;

// A player of the world as the list shows it.
struct PlayerListPlayer
{
    uint32_t id = Player::InvalidID;
    std::u16string name;
    int32_t team = 0;  // ModAlliance::GetGameTeamID
    uint64_t userId = 0;
    bool hidesRace = false;  // the player hides the race from other teams
    std::string raceIcon;    // the race blueprint's icon name; empty without a race
    std::u16string raceName;
};

// What the binding reads of the match and does outside the movie; the running match's by
// default.
class PlayerListSource
{
public:
    virtual ~PlayerListSource() = default;

    virtual uint32_t GetGameType() const = 0;
    // The world's players in player order.
    virtual std::vector<PlayerListPlayer> GetPlayers() const = 0;
    // The network match
    virtual bool IsMember(uint64_t userId) const = 0;
    virtual uint32_t GetPingMs(uint64_t userId) const = 0;
    virtual std::vector<HUDMatchObserver> GetObservers() const = 0;
    // Voice
    virtual int32_t GetVoiceState(uint64_t userId) const = 0;
    virtual int32_t GetVoiceOption(uint64_t userId) const = 0;
    // The setting "PushToTalk" is 1.
    virtual bool IsPushToTalk() const = 0;
    virtual bool IsPushToTalkHeld() const = 0;
    // Whole seconds of the wall clock (the slow refresh runs when it changes).
    virtual int64_t GetTimeSeconds() const = 0;
    // Actions
    virtual void OpenProfile(uint64_t userId) = 0;
    virtual void RunVoiceButtonAction(uint64_t userId, bool sameTeam) = 0;
    virtual void PlaySound(const char* name) = 0;

    static std::unique_ptr<PlayerListSource> MakeDefault();
};

// One row of the list. Widget pointers are valid while bound.
struct PlayerListRow
{
    SFWidget* clip = nullptr;
    SFButton* nameButton = nullptr;
    SFText* localName = nullptr;
    SFText* remoteName = nullptr;
    SFWidget* pingClip = nullptr;
    SFText* slowPing = nullptr;
    SFText* mediumPing = nullptr;
    SFText* fastPing = nullptr;
    SFImage* raceIcon = nullptr;
    SFButton* voiceButton = nullptr;
    SFWidget* background = nullptr;

    uint32_t playerId = Player::InvalidID;  // also of an observer row
    uint64_t userId = 0;
    int32_t team = 0;
    // As last shown; option 4 (no option has it) makes the first voice update of a row send.
    int32_t voiceState = 0;
    int32_t voiceOption = 4;
    bool connected = false;
    bool hideRace = false;
    bool animating = false;
    int32_t slideY = 0;  // the row's y while slid in, 0 when not
    float savedY = 0.0f;
    bool slidIn = false;
};

class BindingInGamePlayerListPanel : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 32;
    static constexpr int32_t kRows = 8;
    static constexpr int32_t kRowsPerTeam = 4;
    static constexpr int32_t kSlideGap = 3;
    static constexpr uint32_t kFreeForAllGameTypes = 0x780;
    static constexpr const char* kObserverIcon =
        "DATA:ui/textures/generic/player_list/race_observer";
    static constexpr const char* kRaceIconFolder = "DATA:UI\\Textures\\";
    static constexpr size_t kMaxIconPath = 255;
    // Localised tooltips
    static constexpr uint32_t kMinimiseTooltip = 9098310;
    static constexpr uint32_t kMaximiseTooltip = 9098311;
    static constexpr uint32_t kPingTooltip = 9098312;
    static constexpr uint32_t kConnectedNameTooltip = 9150131;
    static constexpr uint32_t kNameTooltip = 9098314;
    // Ping bands: below the first the fast text, below the second the medium one.
    static constexpr uint32_t kFastPingBelow = 50;
    static constexpr uint32_t kMediumPingBelow = 100;

    explicit BindingInGamePlayerListPanel(BindingHost* host);
    BindingInGamePlayerListPanel(BindingHost* host, std::unique_ptr<PlayerListSource> source);
    ~BindingInGamePlayerListPanel() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // The first free row for a player of the team, marked taken: any row in free-for-all
    // games, otherwise from row 0 for team 0 and from row 4 for every other team; -1 when
    // none is left.
    int32_t AssignRow(int32_t team);

    // Movie events, each carrying the row index as text
    void OnVoiceAnimLooping(const char* argument);
    void OnFadeInDone(const char* argument);
    void OnFadeOutDone(const char* argument);

    // State
    const PlayerListRow& GetRow(int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
    bool IsObserverRow(int32_t row) const { return m_observerRows[static_cast<size_t>(row)]; }
    bool IsMaximised() const { return m_maximised; }
    int32_t GetRowHeight() const { return m_rowHeight; }

private:
    void Refresh(bool force);
    void RefreshObservers(const std::vector<HUDMatchObserver>& observers);
    void SetPlayerName(const std::u16string& name, int32_t row, bool local);
    void UpdatePing(int32_t row, uint32_t ms);
    void HidePings(PlayerListRow& row);
    void SetRaceIcon(const PlayerListPlayer& player, int32_t row);
    void UpdateVoice(int32_t row, int32_t state, int32_t option, bool sameTeam, bool local);
    void SlideIn(int32_t row);
    void ShowRow(PlayerListRow& row, bool shown);
    // Traces once for each player (or observer) that finds no free row.
    void TraceWithoutRow(uint64_t who, bool observer);
    int32_t FindRowOf(const SFWidget* widget, bool voiceButton) const;
    bool IsPlayerRow(int32_t row) const;

    // Widget handlers
    void OnMinimisePressed(SFWidget* widget, const char* argument);
    void OnMaximisePressed(SFWidget* widget, const char* argument);
    void OnNamePressed(SFWidget* widget, const char* argument);
    void OnVoicePressed(SFWidget* widget, const char* argument);

    std::unique_ptr<PlayerListSource> m_source;
    std::array<PlayerListRow, kRows> m_rows;
    SFWidget* m_list = nullptr;
    SFWidget* m_allPlayers = nullptr;
    SFButton* m_minimise = nullptr;
    SFButton* m_maximise = nullptr;
    SFWidget* m_background = nullptr;
    bool m_maximised = false;
    int64_t m_lastSlowRefresh = 0;
    int32_t m_rowHeight = 1;
    std::array<bool, kRows> m_taken{};  // cleared after every pass
    std::array<bool, kRows> m_observerRows{};
    bool m_eventsAdded = false;
    // The local player as the last update saw it, for the presses.
    uint32_t m_localPlayerId = Player::InvalidID;
    int32_t m_localTeam = 0;
    std::vector<uint64_t> m_tracedWithoutRow;  // players by id, observers by user id
};
