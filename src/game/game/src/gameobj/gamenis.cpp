/*
 * Drives in-game cinematics with a state machine that runs from starting through blending in,
 * playing and blending out to ending and idle. Load parses a file into m_loaded under its
 * normalised name, and Play hands that entry to the player and arms the starting state; the work
 * itself happens in Update. Each Update takes the view pin off, runs the state machine and pins
 * again if the state still calls for it. The blends and the player's camera listener both write
 * m_camera, which is the camera pinned on the stack. A playback needs Load before Play, and Init
 * has to have made the player before either.
 */
#include "game/game/src/gameobj/gamenis.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/rotation.h"
#include "game/game/src/gameobj/gamenisatmosphere.h"
#include "game/game/src/gameobj/gamenismovies.h"
#include "game/game/src/gameobj/gamenissound.h"
#include "game/nis/cameracard.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/cinematiccamera.h"
#include "game/nis/cinematicvisuallist.h"
#include "game/nis/controller.h"
#include "game/nis/executors/actorexecutor.h"
#include "game/nis/executors/atmosphereexecutor.h"
#include "game/nis/executors/cameraexecutors.h"
#include "game/nis/executors/movieexecutor.h"
#include "game/nis/executors/sceneexecutors.h"
#include "game/nis/executors/soundexecutor.h"
#include "game/nis/nisevents.h"
#include "game/nis/soundsync.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/viz/screenoverlays.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// Finiteness is tested first because std::clamp would pass a NaN through. So -0.5 gives 0, 5000
// gives 3600, and infinity gives 0 rather than the maximum.
float NonNegative(float seconds)
{
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0f, GameNIS::kMaxLength) : 0.0f;
}

// The events of slot `slot` of every stream of `kind`.
const NIS::Channel* EventsOf(const NIS::Stream& stream, uint32_t slot)
{
    // Null when the stream has no controller in that slot, so callers test the channel before they
    // read its keys.
    const NIS::Controller* events = stream.GetInfo()->GetController(slot);
    return events != nullptr ? events->GetChannel() : nullptr;
}

// Goes on after a match, so if two lists carry the same key the streams of both are visited.
template <class Count>
void ForEachOfKind(const NIS::Cinematic& cinematic, NIS::StreamKind kind, Count count)
{
    const Dictionary::Key key = NIS::StreamKindKey(kind);
    for (const NIS::Cinematic::KindList& list : cinematic.GetKindLists())
    {
        if (list.first != key)
        {
            continue;
        }
        for (const NIS::Stream* stream : list.second)
        {
            count(*stream);
        }
    }
}

// The cinematic's actors, sounds, cuts, colour fades and texture cards.
void CountShots(const NIS::Cinematic& cinematic, GameNIS::PlayRecord& record)
{
    // Declared outside the lambda so that it gathers over all fade streams: an image shown by two
    // of them is one card.
    std::set<std::string> images;
    ForEachOfKind(cinematic, NIS::StreamKind::Actor, [&](const NIS::Stream&) { ++record.actors; });
    ForEachOfKind(cinematic, NIS::StreamKind::Sound,
                  [&](const NIS::Stream& stream)
                  {
                      if (const NIS::Channel* sounds = EventsOf(stream, 0))
                      {
                          // Adds to what the record holds, so several sound streams sum up. The
                          // record must come in zeroed, which StartPlayback sees to.
                          record.sounds += static_cast<uint32_t>(sounds->GetKeyCount());
                      }
                  });
    ForEachOfKind(cinematic, NIS::StreamKind::CameraCut,
                  [&](const NIS::Stream& stream)
                  {
                      // A cut at the start opens the cinematic; only the later ones cut.
                      const NIS::Channel* cuts = EventsOf(stream, 0);
                      for (size_t i = 0; cuts != nullptr && i < cuts->GetKeyCount(); ++i)
                      {
                          if (cuts->KeyAt(i).GetTime() > cinematic.GetStartTime())
                          {
                              ++record.cuts;
                          }
                      }
                  });
    ForEachOfKind(cinematic, NIS::StreamKind::CameraFade,
                  [&](const NIS::Stream& stream)
                  {
                      if (const NIS::Channel* fades = EventsOf(stream, 0))
                      {
                          record.fades += static_cast<uint32_t>(fades->GetKeyCount());
                      }
                      // Cards are told apart by their image, as the overlay keeps them.
                      const NIS::Channel* cards = EventsOf(stream, 1);
                      for (size_t i = 0; cards != nullptr && i < cards->GetKeyCount(); ++i)
                      {
                          // A key of another event type leaves the pointer null, and the loop over
                          // its cards is then not entered.
                          const auto* event =
                              dynamic_cast<const NIS::EventCameraCard*>(cards->GetKey(i));
                          for (size_t c = 0; event != nullptr && c < event->cards.size(); ++c)
                          {
                              // Lower case makes "Logo" and "logo" one entry in the set.
                              images.insert(base::ToLowerAscii(event->cards[c].name));
                          }
                      }
                  });
    record.cards = static_cast<uint32_t>(images.size());
}
}  // namespace

// The cinematic fades and texture cards on the game view's screen overlay. Only the cards
// added here are ever removed here: the overlay's other pictures belong to the scripts.
class GameNISScreenOverlay final : public NIS::ScreenOverlay
{
public:
    // The handles are ids given out by the old overlay and could name unrelated pictures in a new
    // one, so they are forgotten without being removed. Setting the same overlay again keeps them.
    void SetOverlays(ScreenOverlays* overlays)
    {
        if (overlays != m_overlays)
        {
            m_cards.clear();
        }
        m_overlays = overlays;
    }

    void SetFadeColourSlot(uint32_t colour, float seconds, int32_t slot) override
    {
        if (m_overlays != nullptr)
        {
            m_overlays->SetFadeColourSlot(colour, seconds, slot);
        }
    }
    uint32_t AddCard(const NIS::CameraCard& card) override
    {
        if (m_overlays == nullptr)
        {
            return 0;
        }
        const int32_t id = m_overlays->AddOverlay(Parameters(card));
        // Zero is the handle for no card. Without this test a negative id would turn into a large
        // unsigned handle, -1 into 4294967295, and look like a real card.
        if (id <= 0)
        {
            return 0;
        }
        m_cards.push_back(static_cast<uint32_t>(id));
        return static_cast<uint32_t>(id);
    }
    bool UpdateCard(uint32_t handle, const NIS::CameraCard& card) override
    {
        return IsOurs(handle) &&
               m_overlays->SetOverlay(static_cast<int32_t>(handle), Parameters(card));
    }
    void RemoveCard(uint32_t handle) override
    {
        // A handle that is not in the list is ignored, which is what keeps the scripts' pictures
        // out of reach. The entry is dropped even when there is no overlay to tell.
        const auto found = std::find(m_cards.begin(), m_cards.end(), handle);
        if (found == m_cards.end())
        {
            return;
        }
        m_cards.erase(found);
        if (m_overlays != nullptr)
        {
            m_overlays->RemoveOverlay(static_cast<int32_t>(handle));
        }
    }
    void RemoveAllCards() override
    {
        // RemoveCard erases the entry it is given, so the list shrinks on each pass and the loop
        // ends. An iterator over m_cards would be invalidated by that erase.
        while (!m_cards.empty())
        {
            RemoveCard(m_cards.back());
        }
    }
    bool GetCardName(uint32_t handle, std::string& name) const override
    {
        // For a handle that is not ours the answer is false and `name` stays as the caller passed
        // it.
        bool found = false;
        if (IsOurs(handle))
        {
            name = m_overlays->GetOverlayTexture(static_cast<int32_t>(handle), found);
        }
        return found;
    }
    bool IsCardFaded(uint32_t handle) const override
    {
        // An unknown handle also answers false, so false does not prove that the card still
        // exists.
        return IsOurs(handle) && m_overlays->GetOverlayAlpha(static_cast<int32_t>(handle)) <= 0.0f;
    }

private:
    bool IsOurs(uint32_t handle) const
    {
        // The null test belongs here because the callers dereference m_overlays straight after a
        // true answer.
        return m_overlays != nullptr &&
               std::find(m_cards.begin(), m_cards.end(), handle) != m_cards.end();
    }
    static ScreenOverlays::OverlayParameters Parameters(const NIS::CameraCard& card)
    {
        ScreenOverlays::OverlayParameters parameters;
        parameters.texture = card.name;
        parameters.centre[0] = card.centreX;
        parameters.centre[1] = card.centreY;
        parameters.scale[0] = card.widthFactor;
        parameters.scale[1] = card.heightFactor;
        parameters.startAlpha = card.startOpacity;
        parameters.targetAlpha = card.endOpacity;
        parameters.duration = card.fadeTime;
        parameters.keepAspect = card.keepAspect;
        return parameters;
    }

    ScreenOverlays* m_overlays = nullptr;
    std::vector<uint32_t> m_cards;
};

bool NISAppTimer::GetFrameTime(float& seconds)
{
    // The result goes through a local, so `seconds` keeps the frame clock's value when the sound
    // cannot be followed.
    float followed = 0.0f;
    if (!m_player.GetSoundSync().FollowMaster(seconds, followed))
    {
        return false;
    }
    seconds = followed;
    return true;
}

// Leaves `taken` as it came, so no actor is reported as taken over.
void NISRemainAtEndImp::RemainAtEnd(const std::vector<NIS::ActorRemainRecord>& /*actors*/,
                                    const std::vector<NIS::RemainSquadEntry>& /*squads*/,
                                    std::vector<uint32_t>& /*taken*/)
{
}

GameNIS::BlendPair GameNIS::BlendPair::Make(const Math::Camera& from, const Math::Camera& to)
{
    // Positions and orientations are worked out once here, so Apply does not have to extract them
    // from the matrices in each step. The position is the fourth row of the transform.
    BlendPair pair{from, to, {}, {}, {}, {}};
    pair.fromPosition = from.GetTransform().Row3(3);
    pair.toPosition = to.GetTransform().Row3(3);
    pair.fromOrientation = Math::QuaternionFromMatrix4(from.GetTransform());
    pair.toOrientation = Math::QuaternionFromMatrix4(to.GetTransform());
    return pair;
}

// Position, field of view and clip distances are mixed linearly, the rotation by slerp. At t =
// 0.25 a field of view going from 60 to 40 becomes 0.75 * 60 + 0.25 * 40 = 55. Mixing the matrices
// element by element would skew the axes between two rotations.
void GameNIS::BlendPair::Apply(float t, Math::Camera& camera) const
{
    t = std::clamp(t, 0.0f, 1.0f);
    const float s = 1.0f - t;
    const Math::Vector3f position{s * fromPosition.x + t * toPosition.x,
                                  s * fromPosition.y + t * toPosition.y,
                                  s * fromPosition.z + t * toPosition.z};
    Math::Quaternionf orientation;
    Math::QuaternionSlerp(orientation, fromOrientation, toOrientation, t);
    // The matrix built next is a pure rotation only for a unit quaternion, so rounding left by the
    // slerp is taken out first.
    Math::QuaternionNormalize(orientation);
    camera.SetTransform(Math::Matrix4FromQuaternionTranslation(orientation, position));
    camera.SetFOV(s * from.GetFOV() + t * to.GetFOV());
    camera.SetNearDistance(s * from.GetNearDistance() + t * to.GetNearDistance());
    camera.SetFarDistance(s * from.GetFarDistance() + t * to.GetFarDistance());
}

// Counts `remaining` down and turns it into a blend position: with a duration of 2 and a first
// step of 0.5, remaining is 1.5 and t is 1 - 1.5 / 2 = 0.25. Without a pair the time still runs
// but the camera is left alone.
bool GameNIS::Transition::Step(float seconds, Math::Camera& camera)
{
    if (mode != kBlendIn && mode != kBlendOut)
    {
        return false;
    }
    // Both tests are needed: the second keeps the division below from a zero duration. A blend of
    // zero length falls through, jumps to its end camera and is done in its first step.
    if (remaining > 0.0f && duration > 0.0f)
    {
        remaining = std::max(0.0f, remaining - seconds);
        const float t = std::clamp(1.0f - remaining / duration, 0.0f, 1.0f);
        if (pair)
        {
            pair->Apply(t, camera);
        }
        if (remaining <= 0.0f)
        {
            // Ends the blend for good: a later Step returns false until a new transition sets the
            // mode again.
            mode = kBlendDone;
            return true;
        }
        return false;
    }
    if (pair)
    {
        pair->Apply(1.0f, camera);
    }
    return true;
}

GameNIS::GameNIS()
{
    // Has to come first, since m_sound, read just below, is made there.
    Init();
    // The sync tone is made ready once; without the audio library there is none.
    if (GameNISSound::Precache(kSyncTone) == false && m_sound->HasSoundPool())
    {
        dbTracef("TwoPop sound file '%s' not loaded", kSyncTone);
    }
}

GameNIS::~GameNIS()
{
    // The camera stack was given a pointer to m_camera, so it has to be popped before the member
    // goes away.
    if (m_viewsPinned)
    {
        Release();
    }
    // The hook was given the address of m_timer, so the application is told to drop it while the
    // timer still exists.
    if (m_timerInstalled && m_timerHook)
    {
        m_timerHook(nullptr);
    }
    // m_loaded is declared after m_player and therefore destroyed before it. The player lets go of
    // its cinematic here, or it would be left pointing at a deleted one.
    if (m_player)
    {
        m_player->SetCinematic(nullptr);
    }
}

void GameNIS::Init()
{
    // The player doubles as the mark that everything below has been made. The helpers come before
    // it because the registry, the player and the executors are handed raw pointers to them.
    if (m_player)
    {
        return;
    }
    m_overlay = std::make_unique<GameNISScreenOverlay>();
    m_sound = std::make_unique<GameNISSound>();
    m_movies = std::make_unique<GameNISMovies>();
    m_atmosphere = std::make_unique<GameNISAtmosphere>();
    // The sound streams load their sounds, and the effect streams have their effect types
    // prepared, when a cinematic becomes current.
    NIS::PrecacheServices precache = NIS::GetPrecacheServices();
    // The current set is fetched, changed in two places and stored back, so services that others
    // have put there stay.
    precache.sound = &GameNISSound::Precache;
    precache.effect = &GameNISEffects::Precache;
    NIS::SetPrecacheServices(std::move(precache));
    m_registry = std::make_unique<NIS::StreamFactoryRegistry>();
    NIS::StreamFactoryServices services;
    services.cards = m_overlay.get();
    services.effects = &m_effects;
    services.visuals = &m_visuals;
    NIS::RegisterStreamFactories(*m_registry, services);
    m_player = std::make_unique<NIS::Player>(m_registry.get());
    m_player->SetServices(this);
    m_player->SetRemainInterface(&m_remain);
    m_player->GetVisualList().SetVisualServices(&m_visuals);
    // Created actors of a player show its team colours.
    m_visuals.SetActorWorld(&m_actorWorld);
    // The executors, one per kind, in the order the player walks them.
    m_player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Locator),
                               std::make_unique<NIS::LocatorExecutor>());
    NIS::RegisterActorExecutor(*m_player, &m_visuals, &m_actorWorld);
    NIS::RegisterCameraExecutors(*m_player, m_overlay.get());
    m_player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Animation),
                               std::make_unique<NIS::AnimationExecutor>(*m_player, &m_visuals));
    m_player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Effect),
                               std::make_unique<NIS::EffectExecutor>(*m_player, true));
    m_player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Sound),
                               std::make_unique<NIS::SoundExecutor>(*m_player, m_sound.get()));
    // Only what the triggers show: their commands and script run in the simulation step.
    m_player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::SimTrigger),
                               std::make_unique<NIS::SimTriggerExecutor>(*m_player, &m_visuals));
    m_player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::PostProcess),
                               std::make_unique<NIS::PostProcessExecutor>());
    m_player->RegisterExecutor(
        NIS::StreamKindKey(NIS::StreamKind::Atmosphere),
        std::make_unique<NIS::AtmosphereExecutor>(*m_player, m_atmosphere.get()));
    m_player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Movie),
                               std::make_unique<NIS::MovieExecutor>(*m_player, m_movies.get()));
    m_timer = std::make_unique<NISAppTimer>(*m_player);
}

void GameNIS::SetVisualExecutor(AnimatorDispatchExecutor* executor)
{
    m_visuals.SetExecutor(executor);
    m_actorWorld.SetExecutor(executor);
}

void GameNIS::SetActorWorld(const World* world, const EGroupManager* groups,
                            std::function<bool()> readable)
{
    m_actorWorld.SetWorld(world, groups);
    m_actorWorld.SetReadableTest(std::move(readable));
}

// Load, IsLoaded, Play and SetOutTransitionNis all look names up through this key, so "Intro" and
// "INTRO" are the same entry. Two long names that agree in their first 259 characters share an
// entry too, and loading the second replaces the first.
std::string GameNIS::NormaliseName(std::string_view name)
{
    std::string key = base::ToLowerAscii(name.substr(0, std::min(name.size(), kMaxKeyLength)));
    fs::BracketConvert(key);
    return key;
}

std::string GameNIS::MakePath(std::string_view name)
{
    // The empty path makes ReadLength answer nothing and Load report that the file could not be
    // loaded.
    if (!fs::FilePath::IsPlainFileName(name))
    {
        return {};
    }
    return fs::MakePath("data:", "Maps", name, "nis");
}

std::optional<float> GameNIS::ReadLength(const std::string& path)
{
    if (path.empty())
    {
        return std::nullopt;
    }
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        return std::nullopt;
    }
    return ReadLength(stream);
}

std::optional<float> GameNIS::ReadLength(fs::ByteStream& stream)
{
    // A read that throws on a damaged file is turned into no length here, so callers have one kind
    // of failure to handle.
    try
    {
        float length = 0.0f;
        // The limit itself is allowed: 3600 seconds pass, 3600.5 are refused.
        if (!NIS::ReadCinematicLength(stream, length) || length > kMaxLength)
        {
            return std::nullopt;
        }
        return length;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return std::nullopt;
    }
}

bool GameNIS::Load(const std::string& name)
{
    if (name.empty() || !m_player)
    {
        return false;
    }
    const std::string path = MakePath(name);
    std::unique_ptr<NIS::Cinematic> cinematic;
    // The header is checked first, so a missing, damaged or overlong file is turned away before
    // the whole cinematic is parsed.
    if (!path.empty() && ReadLength(path))
    {
        cinematic = NIS::LoadCinematic(path, *m_registry, nullptr);
    }
    if (!cinematic)
    {
        dbTracef("NIS file '%s' could not be loaded\n", name.c_str());
        return false;
    }
    // operator[] adds an empty entry for a new name. It is reached only once parsing has
    // succeeded, so a failed load leaves the map as it was and IsLoaded does not report a name
    // without a cinematic.
    std::unique_ptr<NIS::Cinematic>& slot = m_loaded[NormaliseName(name)];
    // A cinematic that runs goes on while others load; replacing the one that runs ends it
    // first, so the player never holds a deleted cinematic.
    const bool replacesCurrent = slot && m_player->GetCinematic() == slot.get();
    if (replacesCurrent && IsPlaying())
    {
        Stop();
    }
    // Covers idle loading as well: the player then holds no cinematic until the next Play, and
    // GetTime and GetLength answer 0. For a replacement this must precede the move below, which
    // deletes the old cinematic.
    if (replacesCurrent || !IsPlaying())
    {
        m_player->SetCinematic(nullptr);
    }
    slot = std::move(cinematic);
    return true;
}

bool GameNIS::IsLoaded(const std::string& name) const
{
    return m_loaded.count(NormaliseName(name)) != 0;
}

const NIS::Cinematic* GameNIS::GetCurrentCinematic() const
{
    return m_player ? m_player->GetCinematic() : nullptr;
}

Math::Camera GameNIS::GetGameCamera() const
{
    // Without a camera manager the camera kept at the last in-blend stands in for the game's.
    if (const ra::CameraManager* cameras = ra::CameraManager::Instance())
    {
        return cameras->GetCurrentCamera();
    }
    return m_transition.gameCamera;
}

// Makes the cinematic current and sets the starting state; the in-blend begins in the next Update
// and the player itself is started by StartPlayback. Calling it during another playback replaces
// that one without an out-blend.
bool GameNIS::Play(const std::string& name)
{
    if (name.empty() || !m_player)
    {
        return false;
    }
    // Set before the lookup, so GetCurrentName gives the name last asked for even when it was not
    // loaded.
    m_currentName = name.substr(0, 255);
    const auto found = m_loaded.find(NormaliseName(name));
    if (found == m_loaded.end())
    {
        return false;
    }
    m_player->SetCinematic(found->second.get());
    m_player->GetCamera().SetBaseTransform(m_rootTransform);
    m_player->GetCamera().SetUpdateListener(this, &GameNIS::OnCinematicCamera);
    m_state = kStarting;
    m_devOnlySkip = false;
    m_skipped = false;
    // An out camera from SetOutTransitionNis is used up here: it serves this playback and keeps
    // the view pinned after its end. The following Play, unless a new camera was taken in between,
    // clears it, and the out-blend then returns to the game camera.
    m_pinAfterEnd = m_outCameraKnown;
    if (!m_outCameraKnown)
    {
        m_transition.outCameraSet = false;
    }
    m_outCameraKnown = false;
    if (GetCurrentCinematic() == nullptr)
    {
        return false;
    }
    // Starts the cinematic view on the game's own picture, before the pin puts it on the stack.
    m_camera = GetGameCamera();
    // One push for one pop: a view that is already pinned is not pushed again.
    if (!m_noViewPin && !m_viewsPinned)
    {
        Pin();
        m_viewsPinned = true;
    }
    return true;
}

bool GameNIS::PlayAmbient(const std::string& name)
{
    if (!Play(name))
    {
        return false;
    }
    // Must follow Play, which clears the flag.
    m_devOnlySkip = true;
    return true;
}

bool GameNIS::PlayAndQueue(const std::string& first, const std::string& next)
{
    if (first.empty() || next.empty())
    {
        return false;
    }
    // Play leaves the queue alone. The state machine takes it up when `first` ends, and Skip does
    // when `first` is skipped.
    m_queued = next;
    return Play(first);
}

void GameNIS::Pause()
{
    // Acts on a playing player only, so pausing during the in-blend or when already paused does
    // nothing.
    if (m_player && GetCurrentCinematic() != nullptr &&
        m_player->GetState() == NIS::PlaybackState::Playing)
    {
        m_player->Pause();
    }
}

bool GameNIS::IsPaused() const
{
    // Positioned is also the state a seek leaves, so a SetTime on a player that was not playing
    // reads as paused too.
    return m_player && m_player->GetState() == NIS::PlaybackState::Positioned;
}

GameNIS::State GameNIS::Stop()
{
    // An out-blend that is already running is left to finish. From the other active states the
    // playback ends without one, and the next Update brings the state from ending to idle.
    if (m_state == kIdle || m_state == kBlendingOut || m_state == kEnding)
    {
        return m_state;
    }
    m_player->End();
    return Finish();
}

void GameNIS::SetTime(float seconds)
{
    const NIS::Cinematic* cinematic = GetCurrentCinematic();
    if (cinematic == nullptr || !std::isfinite(seconds))
    {
        return;
    }
    // `seconds` counts from the cinematic's start, whose own clock need not begin at zero. With a
    // start of 2 and an end of 12, 3 seeks to 5, 20 to 12 and -1 to 2.
    const float time = std::clamp(cinematic->GetStartTime() + std::max(seconds, 0.0f),
                                  cinematic->GetStartTime(), cinematic->GetEndTime());
    // A seek leaves the player positioned; a cinematic that was playing goes on from there.
    const bool playing = m_player->GetState() == NIS::PlaybackState::Playing;
    m_player->SetTime(time);
    if (playing)
    {
        m_player->Play();
    }
}

void GameNIS::SetDebugDisplay(bool on)
{
    if (m_player)
    {
        m_player->SetDebugDisplay(on);
    }
}

bool GameNIS::GetDebugDisplay() const
{
    return m_player && m_player->GetDebugDisplay();
}

void GameNIS::SetInTransitionTime(float seconds)
{
    m_transition.inDuration = NonNegative(seconds);
}

void GameNIS::SetOutTransitionTime(float seconds)
{
    m_transition.outDuration = NonNegative(seconds);
}

bool GameNIS::SetOutTransitionNis(const std::string& name)
{
    const auto found = m_loaded.find(NormaliseName(name));
    if (found == m_loaded.end())
    {
        return false;
    }
    // Dropped only once the name is found, so an unknown name leaves an earlier out camera in
    // force.
    m_outCameraKnown = false;
    const NIS::Cinematic& cinematic = *found->second;
    Math::Camera first = GetGameCamera();
    if (!NIS::CameraAtStart(cinematic, m_rootTransform, first))
    {
        dbTracef("Error, could not determine initial camera for out transition.\n");
        return false;
    }
    m_transition.outCamera = first;
    m_transition.outCameraSet = true;
    m_outCameraKnown = true;
    return true;
}

bool GameNIS::IsPlayerActive() const
{
    return m_player && m_state != kEnding && m_player->GetSoundSync().IsSoundTimeValid();
}

float GameNIS::GetTime() const
{
    return GetCurrentCinematic() != nullptr ? m_player->GetElapsedTime() : 0.0f;
}

float GameNIS::GetLength() const
{
    const NIS::Cinematic* cinematic = GetCurrentCinematic();
    return cinematic != nullptr ? cinematic->GetEndTime() - cinematic->GetStartTime() : 0.0f;
}

void GameNIS::OnCinematicCamera(void* object, const Math::Camera& camera)
{
    // The cinematic camera's own settings (viewport, aspect) stay those of the pinned view.
    GameNIS& self = *static_cast<GameNIS*>(object);
    // `object` is the GameNIS that Play registered. During playback this is how the player's
    // camera reaches the pinned view; the blends write m_camera directly.
    self.m_camera.SetTransform(camera.GetTransform());
    self.m_camera.SetFOV(camera.GetFOV());
    self.m_camera.SetNearFarDistances(camera.GetNearDistance(), camera.GetFarDistance());
}

void GameNIS::SetScreenOverlays(ScreenOverlays* overlays)
{
    // The pointer is held in three places: here for the skip's fade, in m_overlay for cinematic
    // fades and cards, and in m_movies. A change has to reach them together.
    m_overlays = overlays;
    m_overlay->SetOverlays(overlays);
    m_movies->SetOverlays(overlays);
}

void GameNIS::CaptureAtmosphere()
{
    m_atmosphere->Capture();
}

void GameNIS::RestoreAtmosphere()
{
    m_atmosphere->Restore();
}

void GameNIS::EndSound()
{
    // The command database or one of its functions may be absent; the volume is reset in either
    // case.
    if (CommandBPDatabase* functions = CommandBPDatabase::Instance())
    {
        for (const char* name : {"sound_orphan", "sound_attach"})
        {
            if (dca::CommandFunction* function = functions->FindFunction(name))
            {
                function->SetByteOption(0);
            }
        }
    }
    m_sound->SetAllLayerVolumes(1.0f, 0.0f);
}

void GameNIS::Pin()
{
    ra::CameraManager* cameras = ra::CameraManager::Instance();
    if (cameras == nullptr)
    {
        return;
    }
    const Math::Camera& current = cameras->GetCurrentCamera();
    m_camera.SetViewportRect(current.GetViewportRect());
    m_camera.SetTargetRect(current.GetTargetRect());
    m_camera.SetAspect(current.GetBaseAspect());
    // `current` is a reference to the manager's current camera, so the value is saved before the
    // push can change what it refers to, and written back into m_camera afterwards.
    const float farDistance = current.GetFarDistance();
    cameras->PushCamera(&m_camera);
    m_camera.SetFarDistance(farDistance);
}

void GameNIS::Release()
{
    if (ra::CameraManager* cameras = ra::CameraManager::Instance())
    {
        cameras->PopCamera(&m_camera);
    }
}

// Taking the pin off first lets GetGameCamera see the game's camera instead of m_camera while the
// states run. Pinning again afterwards also copies the game's viewport, target and aspect afresh
// in each frame.
void GameNIS::Update(float dt)
{
    float step = NonNegative(dt);
    // Saved because the flag is cleared before the state machine runs, which needs it to count the
    // frames played with a pinned view.
    const bool pinned = m_viewsPinned;
    if (m_viewsPinned)
    {
        Release();
        m_viewsPinned = false;
    }
    RunStateMachine(step, pinned);
    // The last test covers a queued cinematic: Play, called from inside the state machine, may
    // have pinned the view already. With m_pinAfterEnd the view stays pinned in the idle state.
    if (((m_state >= kStarting && m_state <= kBlendingOut) || m_pinAfterEnd) && !m_noViewPin &&
        !m_viewsPinned)
    {
        Pin();
        m_viewsPinned = true;
    }
}

void GameNIS::StartInTransition()
{
    const NIS::Cinematic* cinematic = GetCurrentCinematic();
    // The state stays at starting, so the next Update tries again.
    if (cinematic == nullptr)
    {
        return;
    }
    m_camera = GetGameCamera();
    // Kept as the place to return to: the out-blend ends here unless an out camera was set.
    m_transition.gameCamera = m_camera;
    m_transition.mode = kBlendIn;
    m_transition.remaining = m_transition.duration = m_transition.inDuration;
    Math::Camera first = m_camera;
    if (NIS::CameraAtStart(*cinematic, m_rootTransform, first))
    {
        m_transition.pair = std::make_unique<BlendPair>(BlendPair::Make(m_camera, first));
    }
    m_state = kBlendingIn;
}

// `dt` is the step that RunStateMachine goes on to pass to the player in the same Update, so
// clearing it below makes the player show its opening frame without advancing.
void GameNIS::StartPlayback(float& dt)
{
    if (m_state != kPlaying)
    {
        m_player->Play();
    }
    if (const NIS::Cinematic* cinematic = GetCurrentCinematic())
    {
        // Cleared first because CountShots adds to the record, and so that nothing of an earlier
        // playback remains.
        m_record = PlayRecord{};
        m_furthestFrame = m_player->GetFrameIndex();
        m_record.name = m_currentName;
        m_record.length = cinematic->GetEndTime() - cinematic->GetStartTime();
        m_record.frameRate = cinematic->GetFrameRate();
        // Rounded, since the float product can fall just short: 299.9997 counts as 300 frames,
        // where truncation would give 299.
        m_record.frames = static_cast<uint32_t>(
            std::lround(m_record.length * static_cast<float>(m_record.frameRate)));
        CountShots(*cinematic, m_record);
    }
    // From here the application takes its frame time from the sound. This step still came from the
    // ordinary frame clock, so it is dropped rather than added on top.
    if (m_player->GetSoundSync().HasMaster() && m_timerHook)
    {
        m_timerHook(m_timer.get());
        m_timerInstalled = true;
        dbTracef("NIS: App Timer being overridden by the NIS.\n");
        dt = 0.0f;
    }
    if (m_holdFirstFrame)
    {
        dt = 0.0f;
    }
    // The sync tone marks the start of every playback.
    if (m_sound->HasSoundPool())
    {
        // The tone of the previous playback is handed back before a new one starts, so at most one
        // handle is held.
        if (m_syncTone != 0)
        {
            m_sound->ReturnSound(m_syncTone, 0);
        }
        m_syncTone = m_sound->StartSound(kSyncTone, "NIS");
    }
    m_state = kPlaying;
}

void GameNIS::StartOutTransition()
{
    const NIS::Cinematic* cinematic = GetCurrentCinematic();
    if (m_state == kIdle || m_state == kEnding || cinematic == nullptr)
    {
        return;
    }
    m_transition.mode = kBlendOut;
    m_transition.remaining = m_transition.duration = m_transition.outDuration;
    Math::Camera last = m_camera;
    // Worked out from the cinematic and not from where the player stands, so Skip can prepare the
    // blend before it moves the player to the end.
    if (NIS::CameraAtEnd(*cinematic, m_rootTransform, last))
    {
        const Math::Camera& to =
            m_transition.outCameraSet ? m_transition.outCamera : m_transition.gameCamera;
        m_transition.pair = std::make_unique<BlendPair>(BlendPair::Make(last, to));
    }
    m_state = kBlendingOut;
}

// Both ways out lead here, the end of the out-blend and Stop. The pin is not touched: the next
// Update, or the one now running, takes it off. Calling it again while ending or idle changes
// nothing.
GameNIS::State GameNIS::Finish()
{
    if (m_state == kIdle || m_state == kEnding)
    {
        return m_state;
    }
    m_devOnlySkip = false;
    if (m_player)
    {
        m_player->GetSoundSync().Reset();
    }
    if (m_timerInstalled)
    {
        if (m_timerHook)
        {
            m_timerHook(nullptr);
        }
        m_timerInstalled = false;
        dbTracef("NIS: App Timer override restored.\n");
    }
    // Clears the black that Skip put in this slot, over two seconds. m_skipped stays set so that
    // WasSkipped still answers after the end; the next Play resets it.
    if (m_skipped && m_overlays != nullptr)
    {
        m_overlays->SetFadeColourSlot(0x00000000u, kSkipFadeBackSeconds, kSkipFadeSlot);
    }
    m_state = kEnding;
    return m_state;
}

void GameNIS::RunStateMachine(float& dt, bool pinned)
{
    State before = kIdle;
    // Repeats while the state changes, so one Update can pass through several. With an in-blend of
    // zero length a new cinematic goes from starting to playing in a single call, and a finished
    // out-blend reaches idle at once. A state that stays the same ends the loop, so no state is
    // stepped twice in one Update.
    do
    {
        before = m_state;
        switch (m_state)
        {
            case kIdle:
                break;
            case kStarting:
                StartInTransition();
                break;
            case kBlendingIn:
                if (m_transition.Step(dt, m_camera))
                {
                    StartPlayback(dt);
                }
                break;
            case kPlaying:
            case kPlayingAmbient:
            {
                // Frames shown again after a seek back are counted once.
                const uint32_t frameBefore = std::max(m_player->GetFrameIndex(), m_furthestFrame);
                const NIS::PlaybackState played = m_player->Update(dt);
                const uint32_t reached = m_player->GetFrameIndex();
                // With a furthest frame of 100, a seek back to 40 and play up to 60 adds nothing;
                // going on to 103 adds 3.
                if (pinned && reached > frameBefore)
                {
                    m_record.pinnedFrames += reached - frameBefore;
                }
                m_furthestFrame = std::max(m_furthestFrame, reached);
                if (played == NIS::PlaybackState::Ended)
                {
                    m_record.ended = true;
                    // The rest of the step is dropped, so the out-blend starts at its first camera
                    // instead of part of the way in.
                    dt = 0.0f;
                    if (m_queued)
                    {
                        // Copied before the reset destroys the string, and reset before Play so
                        // that the name is taken up once.
                        const std::string next = *m_queued;
                        m_queued.reset();
                        if (Play(next))
                        {
                            // Called directly, which skips the in-blend: the second cinematic
                            // follows on the first with a cut. m_transition.gameCamera therefore
                            // still holds the view from before the first, and the last out-blend
                            // returns to it. The state is playing again, so the loop ends and the
                            // next Update advances it.
                            StartPlayback(dt);
                        }
                        else
                        {
                            StartOutTransition();
                        }
                    }
                    else
                    {
                        StartOutTransition();
                    }
                }
                break;
            }
            case kBlendingOut:
                if (m_transition.Step(dt, m_camera))
                {
                    Finish();
                }
                break;
            case kEnding:
                m_state = kIdle;
                break;
        }
    } while (m_state != before && m_state != kIdle);
}

// Takes a cinematic through the steps it has not reached yet, so the play record and the blends
// are set up as in a normal run, and leaves it blending out. Later Updates finish the blend.
bool GameNIS::Skip()
{
    if (m_state == kIdle || m_state == kBlendingOut || m_state == kEnding)
    {
        return false;
    }
    if (m_devOnlySkip && !m_devSwitch)
    {
        return false;
    }
    // StartPlayback wants a step it may clear; there is no frame to advance here, so it gets a
    // throwaway zero.
    float none = 0.0f;
    // Leaves the state at blending in, so the next test applies as well and a cinematic that has
    // not begun is started before it is skipped.
    if (m_state == kStarting)
    {
        StartInTransition();
    }
    if (m_state == kBlendingIn)
    {
        StartPlayback(none);
    }
    if (m_overlays != nullptr)
    {
        // A fade time of zero blacks the screen out at once, hiding the jump to the end. Finish
        // fades it away again.
        m_overlays->SetFadeColourSlot(0xFF000000u, 0.0f, kSkipFadeSlot);
    }
    m_skipped = true;
    StartOutTransition();
    m_player->SkipToEnd();
    m_record.ended = true;
    // One skip covers the queued cinematic too: it is started and sent to its end in the same way.
    // If it cannot be played, the first one's out-blend simply goes on.
    if (m_queued)
    {
        const std::string next = *m_queued;
        m_queued.reset();
        if (Play(next))
        {
            // Play has just cleared the flag, and Finish needs it to lift the black screen.
            m_skipped = true;
            StartPlayback(none);
            StartOutTransition();
            m_player->SkipToEnd();
            m_record.ended = true;
        }
    }
    return true;
}
