#pragma once

// The battle speech of the local player: units answer selections and orders, report what
// happens to them and chatter in combat, and the announcer calls out the match. Four
// generators (orders, unit events, announcer, battle chatter) turn game events into requests;
// the manager decides whether a speaker may speak now, in which mood, with which file, and
// plays it through the speech channel or as chatter.
//
// Threads: the simulation only hands game events to the intake (speecheventintake.h), which
// copies them. Everything else runs on the main thread at the frame boundary (Frame), when no
// step runs: the events are dispatched there, objects are looked up by id, and the
// generators, queues and channel are served. Lock order: alliance -> speech queue -> speech
// manager; nothing here calls the alliance while holding a speech lock. The random draws of
// the manager and the chatter generator are presentation generators, never the synchronised
// stream, and are asserted to be made on the main thread. Speech never changes the simulation.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/murmel/pooledcontainer.h"
#include "engine/util/random.h"
#include "game/gamemodui/localselection.h"
#include "game/gamemodui/speechchannel.h"
#include "game/gamemodui/speechcombatzones.h"
#include "game/gamemodui/speecheventintake.h"
#include "game/gamemodui/speechfileselector.h"
#include "game/gamemodui/speechqueue.h"
#include "game/gamemodui/speechtuning.h"

class Entity;
class ModWorld;
class Player;
class Squad;

// "speech" forces speech on; otherwise "nosound" or "nospeech" turns it off; otherwise it
// runs when the tuning loaded.
bool IsSpeechEnabled(const SpeechTuning* tuning);

class SpeechManager : public INewSelectionObserver
{
public:
    class SpeechGenerator
    {
    public:
        explicit SpeechGenerator(SpeechManager& manager) : m_manager(manager) {}
        virtual ~SpeechGenerator() = default;
        SpeechGenerator(const SpeechGenerator&) = delete;
        SpeechGenerator& operator=(const SpeechGenerator&) = delete;

        virtual void OnGameEvent(const QueuedGameEvent& event) = 0;
        virtual void Update(float seconds) = 0;

    protected:
        SpeechManager& m_manager;
    };

    // One line of the speech log: what was played (slot 0 or 1 of the channel, 2 chatter) or
    // refused by the channel (-1).
    struct LogLine
    {
        uint32_t tick = 0;
        int32_t event = 0;
        SpeakerKey speaker;
        int32_t character = 0;
        std::string path;
        int32_t slot = 0;
    };
    struct Counts
    {
        uint32_t queued = 0;         // entries pushed into a queue
        uint32_t played = 0;         // lines started
        uint32_t dropped = 0;        // entries taken but not played (no file, unknown character...)
        uint32_t events = 0;         // game events handed over
        uint32_t eventsDropped = 0;  // game events the intake dropped
    };

    // For the world's local player (may be null: then nothing is said). `gameType` is the
    // match's (ModSetup game-type bits). Attaches the intake to the game event system when one
    // exists, and itself to the selection it speaks for. The tuning and the selection must
    // outlive the manager.
    SpeechManager(ModWorld* world, const Player* localPlayer, const SpeechTuning& tuning,
                  int32_t gameType, LocalSelection& selection = LocalSelection::Instance());
    ~SpeechManager() override;
    SpeechManager(const SpeechManager&) = delete;
    SpeechManager& operator=(const SpeechManager&) = delete;

    bool IsEnabled() const { return m_enabled; }
    // The presentation seed of the manager's and the file selector's draws (construction
    // seeds at random); the same seed gives the same choices.
    void SetRandomSeed(uint32_t seed);
    SpeechEventIntake& GetIntake() { return m_intake; }

    // Main thread, once per frame when no step runs: dispatches the queued game events, then
    // the selection when it changed, then Update.
    void Frame(float seconds);
    // Events 112..117 of the UI's command proxy, handled at once (main thread).
    void OnUIGameEvent(const QueuedGameEvent& event);
    void Update(float seconds);

    // Selection: a change of a non-empty selection (any thread) is spoken at the next frame.
    void OnSelectionChanged(bool nonEmpty) override;
    bool IsSelectionChanged() const { return m_selectionChanged.load() == 1; }
    // Reads the selection (entities, unit count); speak: the selection line.
    void SpeakSelection(bool speak);

    // Requests (the generators)
    void RequestSquadSpeech(int32_t event, const Squad* squad, const SpeechCodeList& t1,
                            const SpeechCodeList& t2, const SpeechCodeList& t3,
                            const SpeechCodeList& t4, const SpeechCodeList* extra);
    // The generators' inline squad request: no acknowledging-squad rule, main queue.
    void RequestSquadSpeechInline(int32_t event, const Squad* squad, const SpeechCodeList& t1,
                                  const SpeechCodeList& t2, const SpeechCodeList& t3,
                                  const SpeechCodeList& t4, const SpeechCodeList* extra);
    void RequestEntitySpeech(int32_t event, const Entity* entity, const SpeechCodeList& t1,
                             const SpeechCodeList& t2, const SpeechCodeList& t3,
                             const SpeechCodeList& t4, const SpeechCodeList* extra);
    void RequestPlayerSpeech(int32_t event, const SpeechCodeList& t1, const SpeechCodeList& t2,
                             const SpeechCodeList& t3, const SpeechCodeList& t4);
    bool CanSpeak(int32_t character, int32_t event, const SpeakerKey& key) const;
    void QueueSpeech(std::unique_ptr<SpeechQueueEntry> entry);
    void QueueBattleChatter(std::unique_ptr<SpeechQueueEntry> entry);

    // Scripted lines duck the rest while they play.
    bool PlayScriptedSpeech(int32_t playArgument, const Math::Vector3f& position, const char* path,
                            murmel::PooledHandle& handle, bool positioned);
    void DisableSpeechEvent(int32_t event);

    // Read by the generators
    const Player* GetLocalPlayer() const { return m_localPlayer; }
    ModWorld* GetWorld() const { return m_world; }
    const SpeechTuning& GetTuning() const { return m_tuning; }
    const Squad* GetAcknowledgingSquad() const;
    int32_t GetSelectionCount() const { return m_selectionCount; }
    bool IsNonCampaign() const { return m_nonCampaign; }
    SpeechCombatZones& GetCombatZones() { return m_combatZones; }
    // The main thread's presentation generator (asserted).
    Random& GetRandom();
    bool IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    // The relationship of two players by id (0 when either is missing).
    int32_t GetRelationship(uint32_t a, uint32_t b) const;

    // Inspection
    SpeechFileSelector& GetFileSelector() { return m_selector; }
    // The generators in their order (OC, EV, IE, BC); null past the end.
    SpeechGenerator* GetGenerator(size_t index) const
    {
        return index < m_generators.size() ? m_generators[index].get() : nullptr;
    }
    const SpeechChannel& GetChannel() const { return m_channel; }
    const SpeechQueue& GetMainQueue() const { return m_mainQueue; }
    const SpeechQueue& GetChatterQueue() const { return m_chatterQueue; }
    const std::vector<LogLine>& GetLog() const { return m_log; }
    Counts GetCounts() const { return m_counts; }
    size_t GetActiveChatterCount() const { return m_chatter.size(); }
    float GetClock() const;
    // Reads the speech cache (construction does when enabled).
    void LoadSpeechCache();

    // Moods
    void GetSquadSpeechMood(const Squad* squad, int32_t& mood, int32_t& intense);
    void GetEntitySpeechMood(const Entity* entity, int32_t& mood, int32_t& intense);

private:
    using SpeakerRecord = std::array<float, kSpeechEventCount + 1>;

    void AttachIntake();
    void Dispatch(const QueuedGameEvent& event);
    bool IsSelectionAnnoyed(const SpeakerKey& key, bool remember);
    void SpeakStructureSelection(const Entity* structure);
    void ForgetSpeaker(const SpeakerKey& key);
    void UpdateSounds(float seconds);
    void ServiceMainQueue(float seconds);
    void ServiceChatterQueue(float seconds);
    void PlayQueuedSpeech(const SpeechQueueEntry& entry);
    bool FindSpeechFile(const SpeechQueueEntry& entry, int32_t character, int32_t verbosity,
                        int32_t targetRace, int32_t& voice, std::string& file);
    bool PlayChatter(const std::string& path, const Math::Vector3f& position, bool positioned);
    void Log(const SpeechQueueEntry& entry, int32_t character, const std::string& path,
             int32_t slot);
    // Entries
    // The squad's entry when its speaker may speak (character, cool-downs) and it fills; else
    // none.
    std::unique_ptr<SpeechQueueEntry> MakeSquadEntry(
        int32_t event, const Squad& squad, const SpeechCodeList& t1, const SpeechCodeList& t2,
        const SpeechCodeList& t3, const SpeechCodeList& t4, const SpeechCodeList* extra);
    bool InitForSquad(SpeechQueueEntry& entry, int32_t event, const Squad& squad,
                      const SpeechCodeList* const tokens[4], const SpeechCodeList* extra,
                      int32_t mood, int32_t intense) const;
    bool InitForEntity(SpeechQueueEntry& entry, int32_t event, const Entity& entity,
                       const SpeechCodeList* const tokens[4], const SpeechCodeList* extra,
                       int32_t mood, int32_t intense) const;
    void InitForPlayer(SpeechQueueEntry& entry, int32_t event, const Player* player,
                       const SpeechCodeList* const tokens[4]) const;
    void FillCommon(SpeechQueueEntry& entry, int32_t event,
                    const SpeechCodeList* const tokens[4]) const;
    int32_t GetRaceIndex(const Player* player) const;
    uint32_t GetTick() const;

    ModWorld* m_world;
    const Player* m_localPlayer;
    const SpeechTuning& m_tuning;
    std::thread::id m_mainThread;
    SpeechEventIntake m_intake;
    GameEventSys* m_attachedEvents = nullptr;  // the event system the intake listens to

    SpeechFileSelector m_selector;
    SpeechCombatZones m_combatZones;
    std::vector<std::unique_ptr<SpeechGenerator>> m_generators;
    SpeechCodeList m_defaultTargetRace;
    bool m_enabled = false;
    Random m_random;
    uint32_t m_acknowledgingSquad = 0;  // squad id, 0 for none
    LocalSelection& m_selection;        // observed, not owned
    std::vector<uint32_t> m_previousSelection;
    int32_t m_selectionCount = 0;
    bool m_nonCampaign = false;
    std::vector<murmel::PooledHandle> m_chatter;

    // Guarded by m_mutex (the manager mutex)
    mutable std::recursive_mutex m_mutex;
    float m_clock = 0.0f;
    std::map<SpeakerKey, SpeakerRecord> m_speakers;
    std::vector<int32_t> m_disabledEvents;
    int32_t m_annoyedCount = 0;
    uint32_t m_lastSelectedID = 0;
    murmel::PooledHandle m_exclusive;
    SpeechChannel m_channel;

    std::atomic<int32_t> m_selectionChanged{0};
    // Queue mutexes: taken before the manager mutex.
    std::recursive_mutex m_mainQueueMutex;
    SpeechQueue m_mainQueue;
    std::recursive_mutex m_chatterQueueMutex;
    SpeechQueue m_chatterQueue;

    std::vector<LogLine> m_log;
    Counts m_counts;
    float m_lastDropReport = -1.0f;
};
