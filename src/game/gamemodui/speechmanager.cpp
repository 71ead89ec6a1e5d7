/*
 * Collects speech requests from the generators, queues them and plays a fitting file for each.
 * Frame drains the event intake, dispatches the events to the generators, speaks a changed
 * selection and then runs Update, which advances the clock and services both queues. A request
 * passes CanSpeak, becomes an entry with its mood, voices and tokens, and waits in the main or the
 * chatter queue until PlayQueuedSpeech picks a file. m_mutex guards the clock, the speaker times
 * and the playing channel, and where a queue mutex is needed too, that one is taken first.
 */
#include "game/gamemodui/speechmanager.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/platform/options.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/speechgenerators.h"
#include "game/gamemodui/speechrequest.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
constexpr const char* kCachePath = "sound:streamed_speech/mp/SpeechManager.cache";
// A local player on this team has no enemies for the race scan in the constructor, and other
// players on it are not counted as enemies.
constexpr uint32_t kNeutralTeam = 10000;
constexpr uint32_t kSelectionObserverValue = 0x5350434D;  // 'SPCM'
const SpeechCodeList kEmpty;

SpeechCodeList OneCode(int32_t code)
{
    SpeechCodeList list;
    list.SetFirst(code);
    return list;
}

// Ids that no longer resolve are skipped, so the result can be shorter than the squad's id list,
// or empty.
std::vector<Entity*> SquadMembers(const World* world, const Squad& squad)
{
    std::vector<Entity*> members;
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (Entity* member = world->GetEntityFromID(id))
        {
            members.push_back(member);
        }
    }
    return members;
}
}  // namespace

// The option "speech" is tested first and wins: given together with "nosound" it still enables
// speech, even without loaded tuning. With none of the three options, loaded tuning decides.
bool IsSpeechEnabled(const SpeechTuning* tuning)
{
    if (Plat::Options::Exist("speech"))
    {
        return true;
    }
    if (Plat::Options::Exist("nosound") || Plat::Options::Exist("nospeech"))
    {
        return false;
    }
    return tuning != nullptr && tuning->IsLoaded();
}

SpeechManager::SpeechManager(ModWorld* world, const Player* localPlayer, const SpeechTuning& tuning,
                             int32_t gameType, LocalSelection& selection)
    : m_world(world),
      m_localPlayer(localPlayer),
      m_tuning(tuning),
      m_mainThread(std::this_thread::get_id()),
      m_combatZones(SpeechCombatZoneSettings{
          tuning.GetValues().combatZoneMinRadius, tuning.GetValues().combatZoneMaxRadius,
          tuning.GetValues().combatZoneIncPerAttack, tuning.GetValues().combatZoneLifetime,
          tuning.GetValues().combatZoneNewZoneThreshold}),
      m_random(4),
      m_selection(selection),
      m_channel(tuning)
{
    m_enabled = IsSpeechEnabled(&tuning);
    // Attached even when speech is disabled, because Frame still has to pass on the lines meant
    // for the UI's speech queue.
    AttachIntake();
    m_selection.Attach(this, kSelectionObserverValue);
    if (m_enabled)
    {
        LoadSpeechCache();
    }
    // The enemies' common race, else "a" (any).
    m_defaultTargetRace = OneCode(ParseSpeechCode("a"));
    if (m_world != nullptr && m_localPlayer != nullptr)
    {
        const ModAlliance& alliance = m_world->GetAlliance();
        const uint32_t team = static_cast<uint32_t>(alliance.GetGameTeamID(m_localPlayer->GetID()));
        // -2 means that no enemy was seen yet; -1 could not serve, as it is what a race without a
        // code gives. Two enemies of race X set X as the default, while X and Y clear `same` and
        // leave "a".
        int32_t common = -2;
        bool same = true;
        // The team test sits in the loop condition, so for a neutral local player the loop does
        // not run at all.
        for (size_t i = 0; team != kNeutralTeam && i < m_world->GetPlayerCount(); ++i)
        {
            const Player* player = m_world->GetPlayerAt(i);
            const uint32_t other = static_cast<uint32_t>(alliance.GetGameTeamID(player->GetID()));
            // The local player is skipped here as well, being on his own team.
            if (player->IsKilled() || other == kNeutralTeam || other == team)
            {
                continue;
            }
            const int32_t code = GetRaceSpeechCode(GetPlayerRaceGroup(player)).GetFirst();
            if (common == -2)
            {
                common = code;
            }
            same = same && code == common;
        }
        if (common != -2 && same)
        {
            m_defaultTargetRace = OneCode(common);
        }
    }
    // This is the order in which Dispatch hands each event to the generators. They are made after
    // the world, player, tuning and selection are set, as they work through this manager.
    m_generators.push_back(std::make_unique<SpeechGeneratorOC>(*this));
    m_generators.push_back(std::make_unique<SpeechGeneratorEV>(*this));
    m_generators.push_back(std::make_unique<SpeechGeneratorIE>(*this));
    m_generators.push_back(std::make_unique<SpeechGeneratorBC>(*this));
    m_random.SetRandomSeed();
    // Game type 0 counts as not known to be outside the campaign and gives false; another type
    // gives true when it has none of the campaign bits.
    m_nonCampaign =
        gameType != 0 && (static_cast<uint32_t>(gameType) & ModSetup::kCampaignTypes) == 0;
}

// The sources of callbacks are cut first, the selection and then the event system, so that nothing
// calls in while the generators and queues are emptied.
SpeechManager::~SpeechManager()
{
    m_chatter.clear();
    m_selection.Detach(this);
    // The listener is removed only if the system it was added to is still the current one; a
    // system replaced since then may be gone, and its pointer must not be used.
    if (m_attachedEvents != nullptr && m_attachedEvents == GameEventSys::Instance())
    {
        m_attachedEvents->RemoveListener(&m_intake);
    }
    m_generators.clear();
    m_mainQueue.Clear();
    m_chatterQueue.Clear();
}

// Both sources must be seeded to repeat a run: m_random decides the intense and specific
// fallbacks, and the selector makes draws of its own.
void SpeechManager::SetRandomSeed(uint32_t seed)
{
    m_random.SetSeed(seed);
    m_selector.SetRandomSeed(seed);
}

// Draws from a second thread would make their order, and so the chosen lines, depend on timing;
// such a call is fatal instead.
Random& SpeechManager::GetRandom()
{
    if (!IsMainThread())
    {
        dbFatalf("SOUND -- speech draws are made on the main thread only");
    }
    return m_random;
}

float SpeechManager::GetClock() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_clock;
}

uint32_t SpeechManager::GetTick() const
{
    return m_world != nullptr ? m_world->GetTick() : 0;
}

// 0 is also the answer when there is no world or one of the ids is invalid, so it does not prove
// that the two players were compared.
int32_t SpeechManager::GetRelationship(uint32_t a, uint32_t b) const
{
    if (m_world == nullptr || a == Player::InvalidID || b == Player::InvalidID)
    {
        return 0;
    }
    return m_world->GetAlliance().GetRelationshipByID(a, b);
}

// Null both when no squad acknowledged the selection and when the remembered id no longer resolves
// to a squad.
const Squad* SpeechManager::GetAcknowledgingSquad() const
{
    return m_world != nullptr && m_acknowledgingSquad != 0
               ? m_world->GetSquadFromID(m_acknowledgingSquad)
               : nullptr;
}

// A missing cache is not an error: the manager runs on, but with no known files its lines end as
// dropped in PlayQueuedSpeech.
void SpeechManager::LoadSpeechCache()
{
    if (Plat::Options::Exist("nospeechcache"))
    {
        return;
    }
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(kCachePath, fs::ByteStream::ModeRead);
    if (!stream)
    {
        dbTracef("Sound -- no speech cache %s: no speech file is known", kCachePath);
        return;
    }
    ReadSpeechCache(stream, m_selector);
}

// Frame

void SpeechManager::AttachIntake()
{
    // The match's event system may be made after the manager, or made anew: follow it.
    GameEventSys* events = GameEventSys::Instance();
    // Called every frame, so the usual case of an unchanged system has to leave at once; otherwise
    // the listener would be added again each time.
    if (events == m_attachedEvents)
    {
        return;
    }
    if (events != nullptr)
    {
        events->AddListener(&m_intake);
    }
    m_attachedEvents = events;
}

void SpeechManager::Frame(float seconds)
{
    AttachIntake();
    // Drained before the enabled test, so that the intake does not fill up while speech is off.
    std::deque<QueuedGameEvent> events = m_intake.Drain();
    const uint32_t dropped = m_intake.TakeDropCount();
    // Lines for the UI's speech queue are shown whether battle speech runs or not.
    for (const QueuedGameEvent& event : events)
    {
        // The text lines are addressed to one player: events for others are passed over here, but
        // still go to Dispatch below.
        if (event.code == kGameEventPlaySpeech && m_localPlayer != nullptr &&
            event.playerID == m_localPlayer->GetID())
        {
            SpeechRequest request;
            InitSpeechRequest(request);
            request.actorName = event.text;
            request.soundName = "$" + std::to_string(event.textID);
            request.subtitle = event.wideText;
            SpeechRequestQueue::Instance().Post(request, true);
        }
    }
    if (!m_enabled)
    {
        return;
    }
    if (dropped > 0)
    {
        m_counts.eventsDropped += dropped;
        const float clock = GetClock();
        // A negative time means nothing was reported yet. After that one trace per second of
        // speech clock is let through: drops at 10.0, 10.5 and 11.0 are traced at 10.0 and 11.0,
        // while the count takes in all three.
        if (m_lastDropReport < 0.0f || clock - m_lastDropReport >= 1.0f)
        {
            m_lastDropReport = clock;
            dbTracef("Sound -- speech dropped %u game events (queue full)", dropped);
        }
    }
    m_counts.events += static_cast<uint32_t>(events.size());
    for (const QueuedGameEvent& event : events)
    {
        Dispatch(event);
    }
    // The exchange reads and clears the flag in one step. Several changes within a frame give one
    // line, and a change arriving after it is kept for the next frame.
    if (m_selectionChanged.exchange(0) == 1)
    {
        SpeakSelection(true);
    }
    // Comes last so that lines posted by this frame's events and selection can already start in
    // this frame.
    Update(seconds);
}

// Goes straight to the generators without the intake, so the answer is posted during the call and
// not at the next frame.
void SpeechManager::OnUIGameEvent(const QueuedGameEvent& event)
{
    if (m_enabled)
    {
        Dispatch(event);
    }
}

void SpeechManager::Dispatch(const QueuedGameEvent& event)
{
    // The generators run before the combat zones learn of the event, so a line about an attack
    // takes its mood from the zones as they were before it.
    for (const auto& generator : m_generators)
    {
        generator->OnGameEvent(event);
    }
    if (m_world == nullptr)
    {
        return;
    }
    if (event.code == GameEventSys::GE_EntityAttacked)
    {
        if (const Entity* attacked = m_world->GetEntityFromID(event.entityID))
        {
            m_combatZones.AddAttack(attacked->GetPosition());
        }
    }
    else if (event.code == GameEventSys::GE_ArtilleryFired && event.hasPosition)
    {
        m_combatZones.AddAttack(event.position);
    }
    else if (event.code == GameEventSys::GE_SquadKilled)
    {
        // The dead squad's times are erased so that the table does not keep squads that can't
        // speak again.
        ForgetSpeaker(SpeakerKey{SK_Squad, event.squadID});
        // Chooses the acknowledging squad anew without a line; otherwise the dead squad's id would
        // go on blocking the answers of the others.
        SpeakSelection(false);
    }
}

void SpeechManager::ForgetSpeaker(const SpeakerKey& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_speakers.erase(key);
}

// Selection

void SpeechManager::OnSelectionChanged(bool nonEmpty)
{
    // Only a flag is set, and the work waits for Frame. An empty selection is ignored, so the
    // acknowledging squad stays until the next non-empty change or squad death.
    if (nonEmpty)
    {
        m_selectionChanged.exchange(1);
    }
}

// Reduces the selection to distinct squads, chooses one speaker and makes it the acknowledging
// squad. With `speak` false the same choice is made, but no line is posted. A structure answers
// just when no squad was chosen.
void SpeechManager::SpeakSelection(bool speak)
{
    if (m_localPlayer == nullptr || m_world == nullptr)
    {
        return;
    }
    std::vector<uint32_t> squads;
    const Entity* structure = nullptr;
    auto addSquad = [&squads](uint32_t id)
    {
        // Id 0 is left out and duplicates are dropped, as several selected members share a squad.
        // First-seen order is kept and later settles ties in cost.
        if (id != 0 && std::find(squads.begin(), squads.end(), id) == squads.end())
        {
            squads.push_back(id);
        }
    };
    m_selectionCount = m_selection.GetSelectedUnitCount();
    for (uint32_t id : m_selection.GetSelectedEntityIDs())
    {
        const Entity* entity = m_world->GetEntityFromID(id);
        if (!IsEntityAliveAndSpawned(entity))
        {
            continue;
        }
        if (entity->GetSquadID() != Squad::InvalidID)
        {
            addSquad(entity->GetSquadID());
        }
        else if (const HoldExt* hold = GetEntityHoldExt(entity))
        {
            // A selected hold stands for the squads it holds.
            for (uint32_t held : hold->GetHeldSquadIDs())
            {
                addSquad(held);
            }
        }
        else if (IsSpeechStructure(entity))
        {
            structure = entity;
        }
    }
    // Cleared before the choice, so that a selection without a usable speaker leaves no squad
    // blocked.
    m_acknowledgingSquad = 0;
    const auto* player = dynamic_cast<const ModPlayer*>(m_localPlayer);
    auto canCommand = [player](const Squad* squad)
    { return player != nullptr && squad != nullptr && player->CanControlSquad(squad, false); };
    const Squad* speaker = nullptr;
    if (squads.size() == 1)
    {
        const Squad* squad = m_world->GetSquadFromID(squads.front());
        speaker = canCommand(squad) ? squad : nullptr;
    }
    else if (squads.size() > 1)
    {
        std::vector<uint32_t> fresh;
        for (uint32_t id : squads)
        {
            // Newly added squads go first. With 4 and 7 selected before and 4, 7 and 9 now, the
            // pool is just 9, whatever it costs; if nothing is new, the whole selection competes.
            if (std::find(m_previousSelection.begin(), m_previousSelection.end(), id) ==
                m_previousSelection.end())
            {
                fresh.push_back(id);
            }
        }
        const std::vector<uint32_t>& pool = fresh.empty() ? squads : fresh;
        float best = 0.0f;
        for (uint32_t id : pool)
        {
            const Squad* squad = m_world->GetSquadFromID(id);
            if (!canCommand(squad))
            {
                continue;
            }
            const float cost = GetSquadLoadoutCost(squad->GetBlueprint(), nullptr).Sum();
            // The null test lets a squad that costs 0 be chosen. The comparison is strict, so of
            // two equally costly squads the earlier one speaks.
            if (speaker == nullptr || cost > best)
            {
                speaker = squad;
                best = cost;
            }
        }
    }
    if (speaker != nullptr)
    {
        int32_t code = GetSquadPrimarySpeechCode(speaker);
        // A primary code that is missing or has no row in the character table gives way to the
        // secondary one. If that fails too, there is neither a line nor an acknowledging squad.
        if (code == -1 || m_tuning.GetCharacterIndex(code) == kSpeechCharacterCount)
        {
            code = GetSquadSecondarySpeechCode(speaker);
        }
        if (code != -1 && m_tuning.GetCharacterIndex(code) != kSpeechCharacterCount)
        {
            // Asked before the request, because queueing stamps the time of event 11, which this
            // test compares with the clock.
            const bool annoyed = IsSelectionAnnoyed(SpeakerKey{SK_Squad, speaker->GetID()}, speak);
            // Must be set before the request below: events under 15 from a squad other than the
            // acknowledging one are rejected there, and with the old value this line could be too.
            m_acknowledgingSquad = speaker->GetID();
            if (speak)
            {
                RequestSquadSpeech(annoyed ? 12 : 11, speaker, GetSquadSpeechCodes(speaker), kEmpty,
                                   GetSpeechGroupToken(speaker, m_selectionCount), kEmpty, nullptr);
            }
        }
    }
    else if (structure != nullptr && speak)
    {
        SpeakStructureSelection(structure);
    }
    // Kept after silent passes as well, so the next change is compared with the squads selected
    // last.
    m_previousSelection = std::move(squads);
}

bool SpeechManager::IsSelectionAnnoyed(const SpeakerKey& key, bool remember)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_speakers.find(key);
    // Slot 0 of a record is the time of the speaker's last line and slot 1 + event that of an
    // event, so this reads event 11. With a limit of 3 and each reselection inside the window, the
    // count runs 0, 1, 2, 3 and the fourth selection is annoyed.
    if (found != m_speakers.end() && key.id == m_lastSelectedID &&
        m_clock - found->second[1 + 11] < m_tuning.GetValues().selectAnnoyedTime)
    {
        ++m_annoyedCount;
    }
    else
    {
        m_annoyedCount = 0;
    }
    if (remember)
    {
        m_lastSelectedID = key.id;
    }
    return m_annoyedCount >= m_tuning.GetValues().selectAnnoyedCount;
}

// Makes its entry directly, because the frequency test has to run against the shared building
// character and not one found through the structure's own code.
void SpeechManager::SpeakStructureSelection(const Entity* structure)
{
    if (!CanSpeak(kSpeechCharacterBuilding, 11, SpeakerKey{SK_Entity, structure->GetID()}))
    {
        return;
    }
    int32_t mood = 1;
    int32_t intense = 0;
    GetEntitySpeechMood(structure, mood, intense);
    const SpeechCodeList t1 = GetEntitySpeechCodes(structure);
    const SpeechCodeList* tokens[4] = {&t1, &kEmpty, &kEmpty, &kEmpty};
    auto entry = std::make_unique<SpeechQueueEntry>();
    if (InitForEntity(*entry, 11, *structure, tokens, nullptr, mood, intense))
    {
        QueueSpeech(std::move(entry));
    }
}

// Moods

void SpeechManager::GetSquadSpeechMood(const Squad* squad, int32_t& mood, int32_t& intense)
{
    mood = 1;
    intense = 0;
    if (squad == nullptr || m_world == nullptr)
    {
        return;
    }
    const int32_t window = m_tuning.GetValues().inCombatTenths;
    Target at;
    at.SetSquad(*squad);
    // Either sign is enough: recent fighting of the squad itself, or standing inside a combat zone
    // that others opened.
    bool combat = IsSquadInCombatWithin(squad, window) ||
                  m_combatZones.FindZone(at.GetPosition(), false) != nullptr;
    // Stealth is judged by the first member alone. The empty test has to come first, as front()
    // needs an element.
    const Entity* first = squad->GetMemberIDs().empty()
                              ? nullptr
                              : m_world->GetEntityFromID(squad->GetMemberIDs().front());
    const auto* camouflage =
        first != nullptr ? dynamic_cast<const CamouflageRecord*>(GetEntityCamouflageExt(first))
                         : nullptr;
    const bool stealthed = camouflage != nullptr && camouflage->GetCamouflageState() == 3;
    // Combat outranks stealth, so a camouflaged squad under attack speaks in mood 0.
    mood = combat ? 0 : (stealthed ? 2 : 1);
    // Intense needs combat as well as low health: with a limit of 0.5, a squad at 0.4 is intense
    // in mood 0 but not in mood 1 or 2.
    intense =
        mood == 0 && GetSquadHealthFraction(squad) < m_tuning.GetValues().intenseHealthPercentage
            ? 1
            : 0;
}

// Same rules as for a squad, but drawn from the entity's own attack record, position, camouflage
// and health, so a member's mood can differ from its squad's.
void SpeechManager::GetEntitySpeechMood(const Entity* entity, int32_t& mood, int32_t& intense)
{
    mood = 1;
    intense = 0;
    if (entity == nullptr)
    {
        return;
    }
    const int32_t window = m_tuning.GetValues().inCombatTenths;
    const bool combat = WasEntityAttackedWithin(entity, window) ||
                        m_combatZones.FindZone(entity->GetPosition(), false) != nullptr;
    const auto* camouflage = dynamic_cast<const CamouflageRecord*>(GetEntityCamouflageExt(entity));
    const bool stealthed = camouflage != nullptr && camouflage->GetCamouflageState() == 3;
    mood = combat ? 0 : (stealthed ? 2 : 1);
    intense =
        mood == 0 && GetEntityHealthFraction(entity) < m_tuning.GetValues().intenseHealthPercentage
            ? 1
            : 0;
}

// Requests

bool SpeechManager::CanSpeak(int32_t character, int32_t event, const SpeakerKey& key) const
{
    // Guards the table indexing below. Callers pass kSpeechCharacterCount for a speaker without a
    // usable code, and that value is turned down here.
    if (event < 0 || event >= kSpeechEventCount || character < 0 ||
        character >= kSpeechCharacterCount)
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // While a scripted line plays, new requests of every speaker are refused; UpdateSounds lifts
    // this once the sound has ended.
    if (m_exclusive != nullptr)
    {
        return false;
    }
    const auto found = m_speakers.find(key);
    // A speaker without a record passes. With a minFreq of 5 and the last request at clock 20, the
    // event is refused until the clock reaches 25.
    if (found != m_speakers.end() && m_clock - found->second[static_cast<size_t>(1 + event)] <
                                         m_tuning.GetRecord(character, event).minFreq)
    {
        return false;
    }
    return std::find(m_disabledEvents.begin(), m_disabledEvents.end(), event) ==
           m_disabledEvents.end();
}

void SpeechManager::RequestSquadSpeech(int32_t event, const Squad* squad, const SpeechCodeList& t1,
                                       const SpeechCodeList& t2, const SpeechCodeList& t3,
                                       const SpeechCodeList& t4, const SpeechCodeList* extra)
{
    // Holds for the order events, numbered below 15, and compares ids. Later events, such as unit
    // reports, pass whichever squad acknowledged the selection.
    if (event < 15 && m_acknowledgingSquad != 0 && squad != nullptr &&
        squad->GetID() != m_acknowledgingSquad)
    {
        return;
    }
    if (squad == nullptr || squad->GetMemberCount() == 0 || m_world == nullptr)
    {
        return;
    }
    // Event 19 is exempt, so a squad whose members are all down can still voice that one. Other
    // events need at least one conscious member.
    if (event != 19 && !IsAnyEntityConscious(SquadMembers(m_world, *squad)))
    {
        return;
    }
    std::unique_ptr<SpeechQueueEntry> entry = MakeSquadEntry(event, *squad, t1, t2, t3, t4, extra);
    if (entry == nullptr)
    {
        return;
    }
    // Battle chatter has its own queue and sounds, so that it does not compete with orders and
    // reports for the two channel slots.
    if (GetSpeechEventCategory(event) == SC_BC)
    {
        QueueBattleChatter(std::move(entry));
    }
    else
    {
        QueueSpeech(std::move(entry));
    }
}

// Differs from RequestSquadSpeech in three ways: the acknowledging squad is not tested, event 19
// gets no exemption, and the entry goes to the main queue whatever its category.
void SpeechManager::RequestSquadSpeechInline(int32_t event, const Squad* squad,
                                             const SpeechCodeList& t1, const SpeechCodeList& t2,
                                             const SpeechCodeList& t3, const SpeechCodeList& t4,
                                             const SpeechCodeList* extra)
{
    if (squad == nullptr || squad->GetMemberCount() == 0 || m_world == nullptr ||
        !IsAnyEntityConscious(SquadMembers(m_world, *squad)))
    {
        return;
    }
    if (std::unique_ptr<SpeechQueueEntry> entry =
            MakeSquadEntry(event, *squad, t1, t2, t3, t4, extra))
    {
        QueueSpeech(std::move(entry));
    }
}

// Returns null when the squad may not speak now, and both callers take that as nothing to queue.
// The permission test comes first, so a refused request costs no mood lookup.
std::unique_ptr<SpeechQueueEntry> SpeechManager::MakeSquadEntry(
    int32_t event, const Squad& squad, const SpeechCodeList& t1, const SpeechCodeList& t2,
    const SpeechCodeList& t3, const SpeechCodeList& t4, const SpeechCodeList* extra)
{
    const int32_t code = GetSquadPrimarySpeechCode(&squad);
    const int32_t character = code != -1 ? m_tuning.GetCharacterIndex(code) : kSpeechCharacterCount;
    if (!CanSpeak(character, event, SpeakerKey{SK_Squad, squad.GetID()}))
    {
        return nullptr;
    }
    int32_t mood = 1;
    int32_t intense = 0;
    GetSquadSpeechMood(&squad, mood, intense);
    // The array points at the caller's lists. FillCommon copies them into the entry, so they need
    // to live no longer than this call.
    const SpeechCodeList* tokens[4] = {&t1, &t2, &t3, &t4};
    auto entry = std::make_unique<SpeechQueueEntry>();
    if (!InitForSquad(*entry, event, squad, tokens, extra, mood, intense))
    {
        return nullptr;
    }
    return entry;
}

void SpeechManager::RequestEntitySpeech(int32_t event, const Entity* entity,
                                        const SpeechCodeList& t1, const SpeechCodeList& t2,
                                        const SpeechCodeList& t3, const SpeechCodeList& t4,
                                        const SpeechCodeList* extra)
{
    // A unit going down says nothing more.
    if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) ||
        IsEntityUnconscious(entity))
    {
        return;
    }
    const int32_t code = GetEntitySpeechCodes(entity).GetFirst();
    const int32_t character = code != -1 ? m_tuning.GetCharacterIndex(code) : kSpeechCharacterCount;
    // The key is the entity and not its squad, so the waiting times of the two are counted apart.
    if (!CanSpeak(character, event, SpeakerKey{SK_Entity, entity->GetID()}))
    {
        return;
    }
    int32_t mood = 1;
    int32_t intense = 0;
    GetEntitySpeechMood(entity, mood, intense);
    const SpeechCodeList* tokens[4] = {&t1, &t2, &t3, &t4};
    auto entry = std::make_unique<SpeechQueueEntry>();
    if (!InitForEntity(*entry, event, *entity, tokens, extra, mood, intense))
    {
        return;
    }
    if (GetSpeechEventCategory(event) == SC_BC)
    {
        QueueBattleChatter(std::move(entry));
    }
    else
    {
        QueueSpeech(std::move(entry));
    }
}

void SpeechManager::RequestPlayerSpeech(int32_t event, const SpeechCodeList& t1,
                                        const SpeechCodeList& t2, const SpeechCodeList& t3,
                                        const SpeechCodeList& t4)
{
    // The announcer speaks for the local player, so the frequency limit is shared by all lines
    // posted this way.
    if (m_localPlayer == nullptr ||
        !CanSpeak(kSpeechCharacterAnnouncer, event, SpeakerKey{SK_Player, m_localPlayer->GetID()}))
    {
        return;
    }
    const SpeechCodeList* tokens[4] = {&t1, &t2, &t3, &t4};
    auto entry = std::make_unique<SpeechQueueEntry>();
    InitForPlayer(*entry, event, m_localPlayer, tokens);
    QueueSpeech(std::move(entry));
}

void SpeechManager::QueueSpeech(std::unique_ptr<SpeechQueueEntry> entry)
{
    // Queue mutex first, then m_mutex, as in ServiceMainQueue; taking them the other way round
    // could deadlock the two.
    std::lock_guard<std::recursive_mutex> queueLock(m_mainQueueMutex);
    // Key and event are read before the move, because the pointer is null once the queue has taken
    // the entry.
    const SpeakerKey key = entry->GetKey();
    const int32_t event = entry->event;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_mainQueue.Push(std::move(entry), m_clock))
    {
        ++m_counts.queued;
    }
    // The time is stamped when the line is queued, not when it plays, and even if the queue
    // refused the entry, so a refused line also starts the minFreq wait.
    SpeakerRecord& record = m_speakers.try_emplace(key, SpeakerRecord{}).first->second;
    record[0] = m_clock;
    record[static_cast<size_t>(1 + event)] = m_clock;
}

// Works like QueueSpeech on the chatter queue with that queue's own mutex, and keeps the same lock
// order. Both write to the one speaker table, so chatter counts towards a speaker's last line.
void SpeechManager::QueueBattleChatter(std::unique_ptr<SpeechQueueEntry> entry)
{
    std::lock_guard<std::recursive_mutex> queueLock(m_chatterQueueMutex);
    const SpeakerKey key = entry->GetKey();
    const int32_t event = entry->event;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_chatterQueue.Push(std::move(entry), m_clock))
    {
        ++m_counts.queued;
    }
    SpeakerRecord& record = m_speakers.try_emplace(key, SpeakerRecord{}).first->second;
    record[0] = m_clock;
    record[static_cast<size_t>(1 + event)] = m_clock;
}

// Entries

int32_t SpeechManager::GetRaceIndex(const Player* player) const
{
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    const ModSetup* setup = ModSetup::Instance();
    if (modPlayer == nullptr || setup == nullptr)
    {
        return -1;
    }
    return setup->GetRaceIndex(modPlayer->GetRaceID());
}

void SpeechManager::FillCommon(SpeechQueueEntry& entry, int32_t event,
                               const SpeechCodeList* const tokens[4]) const
{
    entry.event = event;
    // Taken from the event's default record, not from the speaker's own, so one event ranks the
    // same for every character. A lower number is more urgent, as the comparison in
    // ServiceMainQueue shows.
    entry.priority = m_tuning.GetDefaultRecord(event).priority;
    for (size_t i = 0; i < 4; ++i)
    {
        entry.tokens[i] = tokens[i] != nullptr ? *tokens[i] : SpeechCodeList();
    }
    entry.tokenCount = SpeechQueueEntry::kTokenCount;
    entry.lifetime = m_tuning.GetValues().queueEntryLifetime;
}

bool SpeechManager::InitForSquad(SpeechQueueEntry& entry, int32_t event, const Squad& squad,
                                 const SpeechCodeList* const tokens[4], const SpeechCodeList* extra,
                                 int32_t mood, int32_t intense) const
{
    FillCommon(entry, event, tokens);
    entry.speakerKind = SK_Squad;
    entry.speakerID = squad.GetID();
    entry.extra = extra != nullptr ? *extra : SpeechCodeList();
    entry.mood = mood;
    entry.intense = intense;
    const Player* owner = m_world->GetPlayerFromID(squad.GetOwnerID());
    // Without an owner the entry still counts as made, but voices, character, position and race
    // keep their initial values.
    if (owner == nullptr)
    {
        return true;
    }
    const int32_t primary = GetSquadPrimarySpeechCode(&squad);
    const int32_t secondary = GetSquadSecondarySpeechCode(&squad);
    const int32_t race = GetRaceIndex(owner);
    // Voice A comes from the primary code and serves specific lines; voice B comes from the
    // secondary code and serves the general ones. FindSpeechFile chooses between them.
    entry.voiceB = SelectSpeechCharacter(m_tuning, secondary, race, squad.GetID(), CAT_ALL);
    entry.voiceA = SelectSpeechCharacter(m_tuning, primary, race, squad.GetID(), CAT_ALL);
    entry.character = OneCode(primary != -1 ? primary : secondary);
    Target at;
    at.SetSquad(squad);
    entry.position = at.GetPosition();
    entry.hasPosition = true;
    const PropertyBagGroup* raceGroup = GetSquadRaceGroup(&squad);
    entry.raceSpeechCode = GetRaceSpeechCode(raceGroup).GetFirst();
    const RaceBag* raceBag = GetRaceBag(raceGroup);
    // Only the pointer is kept, so the race bag has to outlive the entry while it waits in the
    // queue.
    entry.raceName = raceBag != nullptr ? raceBag->raceName.c_str() : nullptr;
    return true;
}

bool SpeechManager::InitForEntity(SpeechQueueEntry& entry, int32_t event, const Entity& entity,
                                  const SpeechCodeList* const tokens[4],
                                  const SpeechCodeList* extra, int32_t mood, int32_t intense) const
{
    FillCommon(entry, event, tokens);
    entry.speakerKind = SK_Entity;
    entry.speakerID = entity.GetID();
    entry.extra = extra != nullptr ? *extra : SpeechCodeList();
    entry.mood = mood;
    entry.intense = intense;
    const Player* owner = m_world->GetPlayerFromID(entity.GetOwnerID());
    if (owner == nullptr)
    {
        return true;
    }
    const int32_t unit = GetEntitySpeechCodes(&entity).GetFirst();
    // A structure has no voice A: its own code becomes voice B, and the shared "bld" code picks
    // the character, matching the character that SpeakStructureSelection tests.
    if (IsSpeechStructure(&entity))
    {
        entry.voiceA = SpeechCodeList();
        entry.voiceB = OneCode(unit);
        entry.character = OneCode(ParseSpeechCode("bld"));
    }
    else
    {
        const int32_t race = GetRaceIndex(owner);
        entry.voiceA = SelectSpeechCharacter(m_tuning, unit, race, entity.GetID(), CAT_BC);
        const UIExtInfo* ui =
            entity.GetBlueprint() != nullptr && entity.GetBlueprint()->IsLoadComplete()
                ? QueryUIExtInfo(*entity.GetBlueprint())
                : nullptr;
        const int32_t second = ui != nullptr ? ui->speaker.GetFirst() : -1;
        // Without a second speaker B equals A, and FindSpeechFile then skips its voice fallback,
        // as the same voice would only repeat the failed search.
        entry.voiceB = second != -1
                           ? SelectSpeechCharacter(m_tuning, second, race, entity.GetID(), CAT_BC)
                           : entry.voiceA;
        entry.character = OneCode(unit);
    }
    entry.position = entity.GetPosition();
    entry.hasPosition = true;
    const PropertyBagGroup* raceGroup = GetEntityRaceGroup(&entity);
    entry.raceSpeechCode = GetRaceSpeechCode(raceGroup).GetFirst();
    const RaceBag* raceBag = GetRaceBag(raceGroup);
    entry.raceName = raceBag != nullptr ? raceBag->raceName.c_str() : nullptr;
    return true;
}

// The race code stands in for both voices and the character. There is no position, so the line
// plays unplaced, and the mood stays neutral.
void SpeechManager::InitForPlayer(SpeechQueueEntry& entry, int32_t event, const Player* player,
                                  const SpeechCodeList* const tokens[4]) const
{
    FillCommon(entry, event, tokens);
    entry.speakerKind = SK_Player;
    entry.speakerID = player != nullptr ? player->GetID() : Player::InvalidID;
    entry.mood = 1;
    entry.intense = 0;
    entry.extra = SpeechCodeList();
    entry.hasPosition = false;
    const PropertyBagGroup* raceGroup = GetPlayerRaceGroup(player);
    const SpeechCodeList code = GetRaceSpeechCode(raceGroup);
    entry.voiceA = code;
    entry.voiceB = code;
    entry.character = code;
    entry.raceSpeechCode = code.GetFirst();
    const RaceBag* raceBag = GetRaceBag(raceGroup);
    entry.raceName = raceBag != nullptr ? raceBag->raceName.c_str() : nullptr;
}

// Update

void SpeechManager::Update(float seconds)
{
    if (!m_enabled)
    {
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The clock moves on here before anything else runs, so the generators and both queues see
        // the new time. All waiting times are measured on it, not on simulation ticks.
        m_clock += seconds;
    }
    for (const auto& generator : m_generators)
    {
        generator->Update(seconds);
    }
    // Runs before the queues, so that room freed by finished sounds can be filled in the same
    // frame.
    UpdateSounds(seconds);
    ServiceMainQueue(seconds);
    ServiceChatterQueue(seconds);
    m_combatZones.Update(seconds);
}

void SpeechManager::UpdateSounds(float seconds)
{
    // Finished and null handles go first; the volume loops here and in PlayScriptedSpeech use the
    // remaining ones without a null test.
    std::erase_if(m_chatter, [](const murmel::PooledHandle& sound)
                  { return sound == nullptr || !sound->active(); });
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The end of the scripted line undoes what PlayScriptedSpeech did: chatter and channel return
    // to full volume, and clearing the handle lets CanSpeak accept requests again.
    if (m_exclusive != nullptr && !m_exclusive->active())
    {
        m_exclusive.reset();
        for (const murmel::PooledHandle& sound : m_chatter)
        {
            sound->setVolume(1.0f);
        }
        m_channel.SetVolume(1.0f);
    }
    m_channel.Update(seconds);
}

void SpeechManager::ServiceMainQueue(float seconds)
{
    std::lock_guard<std::recursive_mutex> queueLock(m_mainQueueMutex);
    while (!m_mainQueue.IsEmpty())
    {
        // Sorting waits until an entry is needed, so several pushes in one frame cost one sort.
        if (m_mainQueue.NeedsSort())
        {
            m_mainQueue.Sort();
            m_mainQueue.ClearSortFlag();
        }
        std::unique_ptr<SpeechQueueEntry> entry = m_mainQueue.PopFront();
        bool wait = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            const SpeechChannel::Slot& primary = m_channel.GetSlot(SpeechChannel::kPrimary);
            const SpeechChannel::Slot& secondary = m_channel.GetSlot(SpeechChannel::kSecondary);
            const uint32_t p = entry->priority;
            // True when both slots play and the entry can displace neither, being less urgent or
            // equally urgent from the same speaker. With slots at priorities 2 and 4, an entry of
            // 5 gives way, while one of 3 beats the slot at 4 and is tried.
            wait = primary.IsPlaying() && secondary.IsPlaying() &&
                   (p > secondary.priority ||
                    (p == secondary.priority && entry->speakerID == secondary.owner)) &&
                   (p > primary.priority ||
                    (p == primary.priority && entry->speakerID == primary.owner));
        }
        if (wait)
        {
            // The entry was already taken from the queue and is not put back, so it counts as
            // dropped. The entries behind it stay for the next frame.
            ++m_counts.dropped;
            break;
        }
        PlayQueuedSpeech(*entry);
    }
    // Aging follows the service, so an entry queued this frame gets a first try before time is
    // counted against it.
    m_mainQueue.Age(seconds);
}

void SpeechManager::ServiceChatterQueue(float seconds)
{
    std::lock_guard<std::recursive_mutex> queueLock(m_chatterQueueMutex);
    // At most four chatter sounds run at once. An entry that fails to start adds no handle, so the
    // loop goes on to the next one in the same frame.
    while (!m_chatterQueue.IsEmpty() && m_chatter.size() < 4)
    {
        if (m_chatterQueue.NeedsSort())
        {
            m_chatterQueue.Sort();
            m_chatterQueue.ClearSortFlag();
        }
        std::unique_ptr<SpeechQueueEntry> entry = m_chatterQueue.PopFront();
        PlayQueuedSpeech(*entry);
    }
    m_chatterQueue.Age(seconds);
}

void SpeechManager::PlayQueuedSpeech(const SpeechQueueEntry& entry)
{
    const int32_t character = m_tuning.GetCharacterIndex(entry.character.GetFirst());
    // Rows run from 0 to 132; a code without a character comes back as 133 and can't be used as an
    // index.
    if (character > 132)
    {
        ++m_counts.dropped;
        return;
    }
    const SpeechEventRecord& record = m_tuning.GetRecord(character, entry.event);
    int32_t verbosity = 0;
    // Announcer lines skip the timing and keep verbosity 0.
    if (GetSpeechEventCategory(entry.event) != SC_IE)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        float last = 0.0f;
        float lastOfEvent = 0.0f;
        const auto found = m_speakers.find(entry.GetKey());
        if (found != m_speakers.end())
        {
            last = found->second[0];
            lastOfEvent = found->second[static_cast<size_t>(1 + entry.event)];
        }
        const float sinceLast = m_clock - last;
        const float sinceEvent = m_clock - lastOfEvent;
        // The more recently the speaker was heard, the higher the value. With lowVerb 5 and
        // medVerb 15, ages of 3, 10 and 20 seconds give 2, 1 and 0; the shorter of the two ages
        // decides.
        if (record.lowVerb >= sinceLast || record.lowVerb >= sinceEvent)
        {
            verbosity = 2;
        }
        else if (record.medVerb >= sinceLast || record.medVerb >= sinceEvent)
        {
            verbosity = 1;
        }
    }
    // A race passed with the request wins; otherwise the common enemy race found in the
    // constructor is used, or "a" when there was none.
    const int32_t targetRace =
        entry.extra.GetFirst() != -1 ? entry.extra.GetFirst() : m_defaultTargetRace.GetFirst();
    int32_t voice = -1;
    std::string file;
    if (!FindSpeechFile(entry, character, verbosity, targetRace, voice, file))
    {
        ++m_counts.dropped;
        return;
    }
    char path[512];
    // The folders run from the speech path through race, voice and event to the file. The voice is
    // the one the search ended with, not always the one it began with. snprintf cuts a result
    // longer than 511 characters.
    std::snprintf(path, sizeof(path), "%s/%s/%s/%s/%s", m_tuning.GetValues().speechPath.c_str(),
                  entry.raceName != nullptr ? entry.raceName : "", SpeechCodeText(voice).c_str(),
                  record.eventName != nullptr ? record.eventName : "", file.c_str());
    std::string fullPath = path;
    std::replace(fullPath.begin(), fullPath.end(), '\\', '/');
    if (GetSpeechEventCategory(entry.event) == SC_BC)
    {
        // Chatter plays outside the two-slot channel. Its log entry uses slot 2, or -1 when the
        // sound did not start.
        const bool played = PlayChatter(fullPath, entry.position, entry.hasPosition);
        m_counts.played += played ? 1 : 0;
        Log(entry, character, fullPath, played ? 2 : -1);
        return;
    }
    // Held from Play to the reading of the slot, so that the slot logged is the one this line got.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool played = m_channel.Play(fullPath.c_str(), entry.position, entry.hasPosition,
                                       entry.speakerID, entry.event);
    int32_t slot = -1;
    if (played)
    {
        ++m_counts.played;
        // The channel reports just success, so the slot is found by comparing speaker and event: 0
        // for the primary, 1 for the secondary. It stays -1 when nothing played.
        slot = m_channel.GetSlot(SpeechChannel::kPrimary).owner == entry.speakerID &&
                       m_channel.GetSlot(SpeechChannel::kPrimary).event == entry.event
                   ? 0
                   : 1;
    }
    Log(entry, character, fullPath, slot);
}

bool SpeechManager::FindSpeechFile(const SpeechQueueEntry& entry, int32_t character,
                                   int32_t verbosity, int32_t targetRace, int32_t& voice,
                                   std::string& file)
{
    const SpeechEventRecord& record = m_tuning.GetRecord(character, entry.event);
    Random& random = GetRandom();
    int32_t intense = entry.intense;
    // Some intense lines are softened by chance: with 0.25, a draw below 0.25 uses the ordinary
    // version. No number is drawn for an entry that is not intense.
    if (intense == 1 && random.GetUnitInclusive() < m_tuning.GetValues().intenseFallbackPercentage)
    {
        intense = 0;
    }
    bool specific = record.specific;
    bool fallbackUsed = false;
    // With a specificPercentage of 0.7, a draw of 0.8 turns to voice B. The fallback is marked as
    // used, since the search then starts on the voice it would have fallen back to.
    if (specific && random.GetUnitInclusive() > record.specificPercentage)
    {
        specific = false;
        fallbackUsed = true;
    }
    voice = specific ? entry.voiceA.GetFirst() : entry.voiceB.GetFirst();
    SpeechFileRequest request;
    request.intense = intense;
    request.verbosity = verbosity;
    request.eventCode = record.eventCode.GetFirst();
    request.race = entry.raceSpeechCode;
    request.targetRace = targetRace;
    request.bothRacesWeight = m_tuning.GetValues().targetRaceCodeBoth;
    for (size_t i = 0; i < 4; ++i)
    {
        // The request points into the entry, which must stay alive until the last Select call
        // below.
        request.tokens[i] = &entry.tokens[i];
    }
    int32_t mood = entry.mood;
    // Mood, then mood 1; then (a specific line) voice B in the entry's mood, then in mood 1.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        request.mood = mood;
        request.voice = voice;
        if (m_selector.Select(request, file))
        {
            return true;
        }
        if (mood != 1)
        {
            mood = 1;
            continue;
        }
        if (specific && !fallbackUsed && entry.voiceB.GetFirst() != entry.voiceA.GetFirst())
        {
            voice = entry.voiceB.GetFirst();
            // The new voice starts again in the entry's own mood, which the step above had
            // replaced by 1.
            mood = entry.mood;
            fallbackUsed = true;
            continue;
        }
        return false;
    }
    return false;
}

bool SpeechManager::PlayChatter(const std::string& path, const Math::Vector3f& position,
                                bool positioned)
{
    murmel::PooledHandle handle;
    if (positioned)
    {
        murmel::playStreamed(path.c_str(), murmel::Vector3{position.x, position.y, position.z},
                             handle, 4);
    }
    else
    {
        murmel::playStreamed(path.c_str(), handle, 4);
    }
    // A null handle is the sign that the sound did not start. A live one is kept, because its
    // count limits the chatter and its volume is lowered during scripted speech.
    if (handle == nullptr)
    {
        return false;
    }
    m_chatter.push_back(std::move(handle));
    return true;
}

void SpeechManager::Log(const SpeechQueueEntry& entry, int32_t character, const std::string& path,
                        int32_t slot)
{
    LogLine line;
    line.tick = GetTick();
    line.event = entry.event;
    line.speaker = entry.GetKey();
    line.character = character;
    line.path = path;
    line.slot = slot;
    dbTracef("SPEECH -- tick %u event %d speaker %d:%u character %d slot %d %s", line.tick,
             static_cast<int>(line.event), static_cast<int>(line.speaker.kind), line.speaker.id,
             static_cast<int>(character), static_cast<int>(slot), path.c_str());
    // Moved last, since the trace above still reads from the line.
    m_log.push_back(std::move(line));
}

// Plays a given file outside the queues and makes it exclusive: chatter and channel are turned
// down, and new requests are refused until it ends. An empty path or a failed start changes none
// of that.
bool SpeechManager::PlayScriptedSpeech(int32_t playArgument, const Math::Vector3f& position,
                                       const char* path, murmel::PooledHandle& handle,
                                       bool positioned)
{
    if (path == nullptr || path[0] == '\0')
    {
        return false;
    }
    const bool started =
        positioned ? murmel::playStreamed(path, murmel::Vector3{position.x, position.y, position.z},
                                          handle, playArgument)
                   : murmel::playStreamed(path, handle, playArgument);
    if (!started || handle == nullptr)
    {
        return false;
    }
    const float ducking = m_tuning.GetValues().veskDuckingPercentage;
    if (murmel::Singleton<murmel::VolumeManager>::valid())
    {
        for (const murmel::PooledHandle& sound : m_chatter)
        {
            sound->setVolume(ducking);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The handle is shared with the caller; UpdateSounds watches this copy to learn when the line
    // is over. Entries already queued are not removed and can still play, at the lowered channel
    // volume.
    m_exclusive = handle;
    m_channel.SetVolume(ducking);
    return true;
}

// Takes effect on later requests, because CanSpeak reads the list when a line is asked for; one
// already queued still plays. Disabling the same event twice adds it once.
void SpeechManager::DisableSpeechEvent(int32_t event)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (std::find(m_disabledEvents.begin(), m_disabledEvents.end(), event) ==
        m_disabledEvents.end())
    {
        m_disabledEvents.push_back(event);
    }
}
