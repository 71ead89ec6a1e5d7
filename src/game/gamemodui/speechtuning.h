#pragma once

// The speech tuning: every number and table of the battle speech, read from a Lua file chosen
// by the match's game type. Values missing from the file keep their defaults, out-of-range
// numbers are clamped, and every fault of the file (an unknown code or race, a chatter type
// out of range, swapped verbosity times) is one "SPEECHTUNING" content warning; what is valid
// still loads. One object per match, reached through Instance(); read-only after loading.
//
//   speech_queue_entry_lifetime = 2
//   event_tuning_default = { { category = "IE", { evt = "cap", min_freq = 10 } } }
//   event_tuning = { characters = { { character = "sgt", { evt = "uar", priority = 5 } } } }
//   battle_chatter_tuning = { { evt = BCT_Attacking, min_freq = { low = 3, high = 5 } } }
//   characters = { vendrake = { { "sgt", { CAT_OC, CAT_EV } } } }
//   VP_Ticker_Status = { { value = 100, code = "t01" } }

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemod/simulation/propertybags/speechcodelist.h"
#include "game/gamemodui/speechevents.h"

class Velloc;

// One speech event's record for one character (or the event's default record).
struct SpeechEventRecord
{
    float minFreq = 0.0f;  // least seconds between two lines of the event by one speaker
    const char* eventName = nullptr;
    SpeechCodeList eventCode;
    bool specific = true;  // the speaker's specific voice is tried first
    float specificPercentage = 1.0f;
    float ackVerb = 0.0f;
    float lowVerb = 0.0f;
    float medVerb = 0.0f;
    uint32_t priority = 0;  // queue order, lower first
    SpeechCodeList characterCode;
};

struct BattleChatterRecord
{
    float lowFreq = 0.0f;
    float highFreq = 0.0f;
    float chance = 0.0f;
};

struct SpeechCharacterCandidate
{
    int32_t code = -1;
    int32_t mask = CAT_NONE;
};
// A race's voices: by unit speech code, the characters that may voice it.
using SpeechCharacterMap = std::map<int32_t, std::vector<SpeechCharacterCandidate>>;

struct SpeechCodeValue
{
    int32_t value = 0;
    SpeechCodeList code;
};

class SpeechTuning
{
public:
    static constexpr const char* kSource = "SPEECHTUNING";
    static constexpr size_t kMaxPathLength = 127;

    // The scalar values (construction values; a loaded file gives the key defaults).
    struct Values
    {
        std::string speechPath;
        float veskDuckingPercentage = 0.3f;
        float overlapDuckingPercentage = 0.3f;
        float overlapDuckingTime = 0.5f;
        int32_t inCombatTenths = 10;
        float intenseHealthPercentage = 0.2f;
        float intenseFallbackPercentage = 0.2f;
        float artilleryWarningDistance = 10.0f;
        float targetDistanceClose = 100.0f;
        float targetDistanceFar = 200.0f;
        int32_t maxBattleChatterSpeakers = 5;
        float queueEntryLifetime = 2.0f;
        int32_t selectAnnoyedCount = 5;
        float selectAnnoyedTime = 2.0f;
        int32_t targetRaceCodeBoth = 50;
        float combatZoneMinRadius = 10.0f;
        float combatZoneMaxRadius = 60.0f;
        float combatZoneIncPerAttack = 1.0f;
        float combatZoneLifetime = 2.0f;
        float combatZoneNewZoneThreshold = 0.5f;
        int32_t defaultPriorityIE = 1;
        int32_t defaultPriorityEV = 100;
        int32_t defaultPriorityOC = 1000;
        float tickerStatusTimer = 60.0f;
    };

    // `raceNames`: the race blueprint groups' race names in race-group order, one character
    // map each (an empty name: a group without race data).
    explicit SpeechTuning(std::vector<std::string> raceNames);
    SpeechTuning(const SpeechTuning&) = delete;
    SpeechTuning& operator=(const SpeechTuning&) = delete;

    // The match's tuning; null when none exists. The caller keeps ownership.
    static SpeechTuning* Instance();
    static void SetInstance(SpeechTuning* tuning);
    // "sound:speechtuning_campaign.lua" for a campaign (bit 2 or 8), "..._bastion.lua" for
    // survival (bit 32 or 64), else "sound:speechtuning_mp.lua".
    static const char* GetFileForGameType(int32_t gameType);

    // Loading: a file by aliased or disk path, or Lua text. The result is the loaded flag.
    bool Load(const char* path);
    bool LoadText(std::string_view text, const char* chunkName);
    bool IsLoaded() const { return m_loaded; }

    const Values& GetValues() const { return m_values; }
    // Record (character, event); the default record for a character outside 0..132.
    const SpeechEventRecord& GetRecord(int32_t character, int32_t event) const;
    const SpeechEventRecord& GetDefaultRecord(int32_t event) const;
    const BattleChatterRecord& GetBattleChatter(int32_t type) const;
    const std::vector<SpeechCharacterMap>& GetCharacterMaps() const { return m_characterMaps; }
    const std::vector<SpeechCodeValue>& GetTickerStatus() const { return m_tickerStatus; }
    const std::vector<SpeechCodeValue>& GetKillingStreak() const { return m_killingStreak; }
    // Index of the code in the character table; 133 (with a warning) when absent.
    int32_t GetCharacterIndex(int32_t code) const;

private:
    bool LoadState(Velloc& state, bool loaded, const char* name);
    void ReadScalars(Velloc& state);
    void ReadDefaultRecords(Velloc& state);
    void ReadCharacterRecords(Velloc& state);
    void ReadBattleChatter(Velloc& state);
    void ReadCharacterMaps(Velloc& state);
    void ReadCodeValues(Velloc& state, const char* table, std::vector<SpeechCodeValue>& out);
    static void ReadRecord(Velloc& state, SpeechEventRecord& record);

    Values m_values;
    std::vector<SpeechEventRecord> m_records;  // character-major: c * 73 + e
    std::array<SpeechEventRecord, kSpeechEventCount> m_defaults;
    std::array<int32_t, kSpeechCharacterCount> m_characterCodes{};
    std::vector<std::string> m_raceNames;
    std::vector<SpeechCharacterMap> m_characterMaps;
    std::array<BattleChatterRecord, BCT_Count> m_battleChatter{};
    std::vector<SpeechCodeValue> m_tickerStatus;
    std::vector<SpeechCodeValue> m_killingStreak;
    bool m_loaded = false;
};

// The three-letter code of a text as the tuning reads it: at most `maxLength` characters are
// read, then the first three lower-cased (ParseSpeechCode).
int32_t ParseTuningCode(std::string_view text, size_t maxLength);
