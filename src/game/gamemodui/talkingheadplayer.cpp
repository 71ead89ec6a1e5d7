/*
 * Plays spoken lines one at a time from a queue, with voice, subtitle, actor name and portrait in
 * a Scaleform panel. PlaySpeech() only appends; Update() starts the head line or advances it, and
 * StopCurrent() removes it, so a line stays in the queue while it plays. Voice paths come from a
 * map by text id, filled from the speech cache; a line without wave data runs on a given or
 * estimated time. The queue's ids are copied into a locked list, which the script wait objects
 * query. When no line with text follows, a countdown closes the panel.
 */
#include "game/gamemodui/talkingheadplayer.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/math/vector.h"
#include "engine/platform/options.h"
#include "engine/util/dictionary.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/speechmanager.h"
#include "game/gamemodui/subtitlewaitobj.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kIntelEventClip = "/container_mc/intel_event";
constexpr const char* kPortraitClip = "/container_mc/intel_event/portrait";
constexpr const char* kSubtitleClip = "/container_mc/intel_event/text/subtitle";
constexpr const char* kSubtitleBackgroundClip = "/container_mc/intel_event/subtitle_background_mc";
constexpr const char* kActorNameClip = "/container_mc/intel_event/text/actor_name";
constexpr const char* kContainerClip = "/container_mc";
constexpr const char* kInterceptedVoxClip = "/container_mc/intel_event/intercepted_vox_mc";

// The cache's layout (docs/formats/speechcache.md).
constexpr size_t kMaxCacheEntries = 65536;
constexpr size_t kMaxCachePath = 259;  // bytes of one path
// 16 MiB, checked before the read buffer is allocated, so a bad file length cannot cause a huge
// allocation.
constexpr size_t kMaxCacheBytes = 16u << 20;

std::atomic<int32_t> g_serial{0};
// Shared by all players. A timing file overwrites only the values it names, so the others keep
// what was set before.
TalkingHeadPlayer::Timing g_timing;
// Not owned; the in-game player constructed last, until its destructor clears it.
TalkingHeadPlayer* g_inGame = nullptr;

// Reads a little-endian number whatever the host's byte order: the bytes 10 01 00 00 (hex) give
// 0x110, which is 272.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void ReadTiming(Velloc& state)
{
    auto read = [&](const char* name, float& value)
    {
        double number = 0.0;
        if (state.GetNumber(name, number))
        {
            value = static_cast<float>(number);
        }
    };
    read("PHS_minSpeechTime", g_timing.minSpeechTime);
    read("PHS_maxSpeechTime", g_timing.maxSpeechTime);
    read("PHS_secsPerWord", g_timing.secsPerWord);
}

TalkingHeadPlayer::Services ServicesOf(ModUIInterface* context)
{
    // Services left unset stay empty functions, so callers test each one before calling it.
    // Without a context only the voice is provided: no pause, no skipping, no input to release,
    // and the log falls back to the trace.
    TalkingHeadPlayer::Services services;
    if (context == nullptr)
    {
        services.playVoice = [](const char* path, bool, murmel::PooledHandle& handle)
        { return murmel::playStreamed(path, handle, -1); };
        return services;
    }
    services.isPaused = [context]()
    {
        // The session is looked up on each call, because the lambda outlives this function and the
        // session may come and go meanwhile.
        auto* ui = dynamic_cast<ModUI*>(context);
        const UIInterface* session = ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
        return session != nullptr && session->IsPaused();
    };
    // A scripted event being skipped says nothing more.
    services.isSkipping = []()
    {
        ModWorld* world = ModWorld::Instance();
        return world != nullptr && world->GetEventSystem().IsSkipping();
    };
    services.playVoice = [context](const char* path, bool positional, murmel::PooledHandle& handle)
    {
        auto* ui = dynamic_cast<ModUI*>(context);
        SpeechManager* speech = ui != nullptr ? ui->GetSpeechManager() : nullptr;
        return speech != nullptr && speech->PlayScriptedSpeech(TalkingHeadPlayer::kVoiceChannel,
                                                               Math::Vector3f(0.0f, 0.0f, 0.0f),
                                                               path, handle, positional);
    };
    services.releaseInput = [context]() { context->SetInputSuspended(false); };
    // The talking head's lines go to the scenario's log as notices: a warning there is a
    // script error, which stops a developer's match with its message box.
    services.scriptLog = [](const char* text)
    {
        ModWorld* world = ModWorld::Instance();
        if (Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr)
        {
            vesk->LogMessage(Vesk::kLogNotice, "%s", text);
            return;
        }
        dbTracef("VESK -- %s", text);
    };
    return services;
}
}  // namespace

// QueuedLocIdList

bool QueuedLocIdList::Contains(int32_t locId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::find(m_locIds.begin(), m_locIds.end(), locId) != m_locIds.end();
}

bool QueuedLocIdList::IsIdle() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_idle;
}

std::vector<int32_t> QueuedLocIdList::GetLocIds() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_locIds;
}

void QueuedLocIdList::Set(std::vector<int32_t> locIds, bool idle)
{
    // Ids and idle flag change under one lock, so a reader never sees a half-written list. Two
    // separate calls, such as Contains() and then IsIdle(), may still see different updates.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_locIds = std::move(locIds);
    m_idle = idle;
}

// Lines and timing

TalkingHeadPlayer::Line TalkingHeadPlayer::MakeLine(int32_t locId)
{
    Line line;
    line.locId = locId;
    // fetch_add() returns the old value, so the first line gets serial 1. Two lines with the same
    // text id stay distinguishable by serial.
    line.serial = g_serial.fetch_add(1) + 1;
    return line;
}

const TalkingHeadPlayer::Timing& TalkingHeadPlayer::GetTiming()
{
    return g_timing;
}

void TalkingHeadPlayer::SetTiming(const Timing& timing)
{
    g_timing = timing;
}

bool TalkingHeadPlayer::LoadSpeechTiming(const char* path)
{
    Velloc state("");
    if (!VellocSave::LoadLua(state, path, VellocSave::Mode::Data))
    {
        return false;
    }
    ReadTiming(state);
    return true;
}

bool TalkingHeadPlayer::LoadSpeechTimingText(std::string_view text, const char* chunkName)
{
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    ReadTiming(state);
    return true;
}

// Counts gaps, not words: "go to it" gives 2, a single word gives 0, and one trailing space adds
// nothing. A double space still counts once, because the second space takes the count and disarms
// it; three spaces in a row count twice.
int32_t TalkingHeadPlayer::CountWordGaps(std::u16string_view text)
{
    // A space arms the count; the next character, a word's or a second space, takes it.
    int32_t count = 0;
    bool afterSpace = false;
    for (const char16_t c : text)
    {
        if (c == u' ')
        {
            if (afterSpace)
            {
                ++count;
                afterSpace = false;
            }
            else
            {
                afterSpace = true;
            }
        }
        else if (afterSpace)
        {
            ++count;
            afterSpace = false;
        }
    }
    return count;
}

float TalkingHeadPlayer::EstimateSpeechDuration(int32_t locId)
{
    LocString text;
    if (locId < 0 || !Localizer::GetString(text, static_cast<uint32_t>(locId)))
    {
        return kUnknownTextSeconds;
    }
    // With 0.5 seconds per word and limits of 2 and 10, nine words have 8 gaps and give 4 seconds,
    // while a single word gives 0 and is raised to 2. The minimum is applied last, so it wins if
    // it exceeds the maximum.
    const float spoken = static_cast<float>(CountWordGaps(text.GetText())) * g_timing.secsPerWord;
    return std::max(g_timing.minSpeechTime, std::min(g_timing.maxSpeechTime, spoken));
}

// The speech cache

bool TalkingHeadPlayer::ParseSpeechCache(std::span<const uint8_t> bytes,
                                         std::vector<std::string>& paths, std::string& error)
{
    // Entries lie back to back, each a four-byte count followed by that many path bytes. They are
    // collected in a local vector and handed over only at the end, so any failure leaves `paths`
    // empty rather than half filled. Empty input is valid and gives no paths.
    paths.clear();
    std::vector<std::string> read;
    size_t at = 0;
    while (at < bytes.size())
    {
        const size_t entry = read.size();
        if (entry >= kMaxCacheEntries)
        {
            error = "more than " + std::to_string(kMaxCacheEntries) + " paths";
            return false;
        }
        if (bytes.size() - at < 4)
        {
            error = "path " + std::to_string(entry) + ": byte count cut off";
            return false;
        }
        const uint32_t length = ReadU32(bytes.data() + at);
        at += 4;
        // The count is compared with the bytes left instead of adding it to `at`, which could
        // overflow. `at` never passes the end, so the subtraction cannot wrap.
        if (length > bytes.size() - at)
        {
            error = "path " + std::to_string(entry) + ": " + std::to_string(length) +
                    " bytes beyond the " + std::to_string(bytes.size() - at) + " left";
            return false;
        }
        if (length == 0 || length > kMaxCachePath)
        {
            error = "path " + std::to_string(entry) + ": " + std::to_string(length) +
                    " bytes outside 1..259";
            return false;
        }
        std::string path(reinterpret_cast<const char*>(bytes.data() + at), length);
        // Paths are later passed on as C strings, where an inner zero would silently cut them
        // short.
        if (path.find('\0') != std::string::npos)
        {
            error = "path " + std::to_string(entry) + ": a zero byte";
            return false;
        }
        read.push_back(std::move(path));
        at += length;
    }
    paths = std::move(read);
    return true;
}

// Takes the number after the last underscore of the file name: "speech/sgt_hello_12345.wav"
// becomes "sgt_hello_12345", then "12345", and returns 12345. A name without an underscore must be
// all digits. 0 stands for no id, which the cache loader skips.
int32_t TalkingHeadPlayer::LocIdOfSoundPath(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The folder is removed first, so a dot in a folder name is not taken for the start of the
    // extension.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
    {
        name = name.substr(0, dot);
    }
    const size_t underscore = name.rfind('_');
    const std::string_view token =
        underscore == std::string_view::npos ? name : name.substr(underscore + 1);
    // Nine digits reach at most 999999999, which fits int32_t; ten could overflow in the loop
    // below.
    if (token.empty() || token.size() > 9)
    {
        return 0;
    }
    int32_t value = 0;
    for (const char c : token)
    {
        if (c < '0' || c > '9')
        {
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

bool TalkingHeadPlayer::LoadSpeechCacheBytes(std::span<const uint8_t> bytes, const char* name)
{
    // The old map goes before parsing, so damaged bytes leave no paths at all instead of those of
    // an earlier cache.
    m_soundPaths.clear();
    std::vector<std::string> paths;
    std::string error;
    if (!ParseSpeechCache(bytes, paths, error))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, nullptr,
                              "Speech cache '%s' is damaged (%s); it is ignored.",
                              name != nullptr ? name : "", error.c_str());
        return false;
    }
    for (std::string& path : paths)
    {
        const int32_t locId = LocIdOfSoundPath(path);
        if (locId != 0)
        {
            m_soundPaths[locId] = std::move(path);  // a later entry replaces an earlier one
        }
    }
    return true;
}

void TalkingHeadPlayer::LoadSpeechCache()
{
    // Every early return below leaves the map empty. Lines then have no voice and run on their
    // given or estimated time. A missing cache file is not reported; an oversized or short-read
    // one is.
    m_soundPaths.clear();
    if (Plat::Options::Exist(kNoCacheOption))
    {
        return;
    }
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(kCachePath, fs::ByteStream::ModeRead);
    if (!stream)
    {
        return;
    }
    const uint64_t length = stream.Length();
    if (length > kMaxCacheBytes)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, nullptr,
                              "Speech cache '%s' is damaged (%llu bytes, at most %zu); it is "
                              "ignored.",
                              kCachePath, static_cast<unsigned long long>(length), kMaxCacheBytes);
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (stream.Read(bytes.data(), bytes.size()) != bytes.size())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, nullptr,
                              "Speech cache '%s' is damaged (a short read); it is ignored.",
                              kCachePath);
        return;
    }
    LoadSpeechCacheBytes(bytes, kCachePath);
}

// Returns null when the id has no voice. The pointer belongs to the map and is valid only until
// the cache is loaded again.
const char* TalkingHeadPlayer::FindSpeechSoundPath(int32_t locId) const
{
    const auto found = m_soundPaths.find(locId);
    return found != m_soundPaths.end() ? found->second.c_str() : nullptr;
}

// Life

TalkingHeadPlayer::TalkingHeadPlayer(ModUIInterface* context, int32_t panelSlot)
    : m_inGame(context != nullptr),
      m_services(ServicesOf(context)),
      m_panelSlot(panelSlot),
      m_findsMovie(true)
{
    // Construct() comes first because it creates the id list that every queue change publishes to.
    // The movie may not exist yet; m_findsMovie lets Update() try again.
    Construct();
    BindMovie();
}

TalkingHeadPlayer::TalkingHeadPlayer(bool inGame, int32_t panelSlot, Services services,
                                     SFMovie* movie)
    : m_inGame(inGame), m_services(std::move(services)), m_panelSlot(panelSlot)
{
    Construct();
    BindMovie(movie);
}

void TalkingHeadPlayer::Construct()
{
    m_queuedLocIds = std::make_shared<QueuedLocIdList>();
    LoadSpeechTiming();
    LoadSpeechCache();
    if (m_inGame)
    {
        g_inGame = this;
        // The wait objects ask from the scripting side; the list outlives the player there.
        std::shared_ptr<QueuedLocIdList> list = m_queuedLocIds;
        SubtitleWaitObj::SetQueuedLineQuery(
            [list](uint32_t locID) { return list->Contains(static_cast<int32_t>(locID)); });
    }
}

TalkingHeadPlayer::~TalkingHeadPlayer()
{
    // A newer in-game player may have taken over; its registration and query must then stay in
    // place.
    if (g_inGame == this)
    {
        g_inGame = nullptr;
        SubtitleWaitObj::SetQueuedLineQuery({});
    }
    // The movie may have gone with the movie manager's contents already.
    SFMovieManager* manager = SFMovieManager::Instance();
    // The stored pointer is only compared until the manager confirms that this movie is still the
    // one under its id. Calling through it without that check could touch a destroyed movie.
    if (m_movie != nullptr && manager != nullptr && manager->FindMovie(m_movieId) == m_movie)
    {
        m_movie->RemoveCallback(Dictionary::Instance().GetKey("OnSlideInComplete"));
    }
}

TalkingHeadPlayer* TalkingHeadPlayer::GetInGame()
{
    return g_inGame;
}

void TalkingHeadPlayer::BindMovie()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    // Slots above 72 are never passed to GetPanelMovieID(); they simply get no movie.
    const int32_t id = m_panelSlot > 72 ? -1 : GetPanelMovieID(m_panelSlot);
    BindMovie(manager != nullptr && id != -1 ? manager->FindMovie(id) : nullptr);
}

void TalkingHeadPlayer::BindMovie(SFMovie* movie)
{
    // Null is allowed: lines then play without a panel. Each widget may also be missing on its
    // own, and the casts give null for a clip of another type, so every later use tests its
    // pointer.
    m_movie = movie;
    if (movie == nullptr)
    {
        return;
    }
    m_movieId = movie->GetMovieId();
    movie->AddCallback(Dictionary::Instance().GetKey("OnSlideInComplete"),
                       fastdelegate::MakeDelegate(this, &TalkingHeadPlayer::OnSlideInComplete));
    m_intelEvent = movie->FindWidget(kIntelEventClip);
    m_portrait = dynamic_cast<SFDivXMovie*>(movie->FindWidget(kPortraitClip));
    m_subtitle = dynamic_cast<SFText*>(movie->FindWidget(kSubtitleClip));
    m_subtitleBackground = movie->FindWidget(kSubtitleBackgroundClip);
    m_actorName = dynamic_cast<SFText*>(movie->FindWidget(kActorNameClip));
    m_container = movie->FindWidget(kContainerClip);
    m_interceptedVox = movie->FindWidget(kInterceptedVoxClip);
    for (SFWidget* widget :
         {m_intelEvent, static_cast<SFWidget*>(m_portrait), static_cast<SFWidget*>(m_subtitle),
          m_subtitleBackground, static_cast<SFWidget*>(m_actorName), m_container, m_interceptedVox})
    {
        if (widget != nullptr)
        {
            widget->Bind(this);
        }
    }
    if (m_intelEvent != nullptr)
    {
        m_intelEvent->SetVisible(false);
    }
    if (m_interceptedVox != nullptr)
    {
        m_interceptedVox->SetVisible(false);
    }
    if (m_portrait != nullptr)
    {
        // Looping keeps the portrait moving when a line lasts longer than its clip.
        m_portrait->SetLoop(true);
    }
}

void TalkingHeadPlayer::OnSlideInComplete(const char* /*args*/)
{
    // Panel states: 0 is closed, 1 is sliding in, 2 is in place. StartSpeech() returns early for
    // the War Room until this callback sets 2, and the next Update() then starts the waiting line.
    m_panelState = 2;
}

void TalkingHeadPlayer::ScriptLog(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 511 characters is cut off. The finished text is later logged through "%s", so a
    // percent sign in a subtitle is not read as a format again.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (m_services.scriptLog)
    {
        m_services.scriptLog(text);
    }
    else
    {
        dbTracef("%s", text);
    }
}

// Queueing

bool TalkingHeadPlayer::PlaySpeech(const Line& line, bool queueBehind)
{
    // A skipped line also returns true, so the result does not tell the caller whether the line
    // was queued.
    if (m_inGame && m_services.isSkipping && m_services.isSkipping())
    {
        return true;  // a cinematic being skipped says nothing
    }
    // Only a line that is already playing is cut short. Lines still waiting to start, for example
    // while the War Room panel slides in, stay ahead of the new one.
    if (IsPlaying() && !queueBehind)
    {
        StopAll();
    }
    m_queue.push_back(line);
    // The waiting scripts see a line behind the queue at once, not only after the next frame.
    RefreshQueuedLocIds();
    return true;
}

bool TalkingHeadPlayer::IsSpeechQueued(int32_t serial) const
{
    // The head is searched too, so a line counts as queued until it has finished and been removed.
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [serial](const Line& line) { return line.serial == serial; });
}

// Other threads see only this copy, never m_queue itself. The playing line is included, which
// keeps a script waiting until the line is over.
void TalkingHeadPlayer::RefreshQueuedLocIds()
{
    std::vector<int32_t> ids;
    ids.reserve(m_queue.size());
    for (const Line& line : m_queue)
    {
        ids.push_back(line.locId);
    }
    m_queuedLocIds->Set(std::move(ids), m_idle);
}

// Playing

void TalkingHeadPlayer::ArmClosing()
{
    // Arming again restarts the full countdown. ShowSpeech() cancels it, so a line that starts in
    // time takes over the open panel without it closing in between.
    m_closingActive = true;
    m_closingTime = kClosingSeconds;
}

void TalkingHeadPlayer::StartSpeech()
{
    // The queue must not be empty: Update() checks this, and UpdateCurrent() calls only after
    // keeping the head in place.
    const Line& line = m_queue.front();
    // The War Room's panel slides in first; without its movie there is nothing to wait for,
    // and the line runs on its time and voice alone.
    if (m_panelSlot == kWarRoomSlot && m_movie != nullptr && m_panelState != 2)
    {
        // The first call starts the slide; later calls in state 1 fall through to the return, so
        // "opening" is not restarted each frame.
        if (m_panelState == 0)
        {
            if (m_container != nullptr)
            {
                m_container->SetFrameLabel("opening", true);
            }
            m_panelState = 1;
            ClearTexts();
            if (m_intelEvent != nullptr)
            {
                m_intelEvent->SetVisible(true);
            }
        }
        return;  // the line starts once the panel has slid in
    }
    if (line.blockInput && line.sticky)
    {
        ScriptLog(
            "Subtitle: blocking input and using sticky subtitle at the same time!The user "
            "will only be able to dismiss the subtitle by pressing ESC, or your script "
            "will have to dismiss it manually.");
    }
    m_idle = false;
    m_holdStarted = false;
    ++m_stats.linesStarted;
    const char* path = FindSpeechSoundPath(line.locId);
    if (path == nullptr)
    {
        ScriptLog("Subtitle: No sound containers exists matching loc id #%d",
                  static_cast<int>(line.locId));
    }
    // This time decides the end only when there is no voice or the voice has no wave data;
    // otherwise HasLineEnded() follows the voice.
    m_remaining = line.duration > 0.0f ? line.duration : EstimateSpeechDuration(line.locId);
    if (line.showText)
    {
        ShowSpeech(line);
    }
    else
    {
        // A line without text does not use the panel, so whatever an earlier line left there is
        // closed while this one is heard.
        ArmClosing();
    }
    bool played = false;
    if (path != nullptr && m_services.playVoice)
    {
        played = m_services.playVoice(path, line.positional && m_inGame, m_sound);
        m_stats.voicesPlayed += played ? 1 : 0;
    }
    if (!played || m_sound == nullptr || m_sound->isEmpty() || m_sound->dataSeconds() <= 0.0f)
    {
        dbTracef("GAME -- Using placeholder speech time (%0.2f secs) for textID %d",
                 static_cast<double>(m_remaining), static_cast<int>(line.locId));
        if (!played && m_sound != nullptr)
        {
            // Without this, HasLineEnded() would ask a voice that never started instead of using
            // the line's time.
            m_sound.reset();
        }
    }
}

void TalkingHeadPlayer::ShowSpeech(const Line& line)
{
    // Must be read before the flag is cleared, as it decides below whether the portrait may stay
    // open.
    const bool wasClosing = m_closingActive;
    m_closingActive = false;
    const std::string portraitName = line.actor.empty() ? kMissingPortrait : line.actor;
    std::string file = std::string(kPortraitFolder) + portraitName + ".lua";
    if (file.size() > kMaxPortraitPath)
    {
        file.resize(kMaxPortraitPath);
    }
    if (m_portrait != nullptr)
    {
        // During the closing countdown the same actor's portrait is kept instead of being opened
        // again. In all other cases it is reopened, then moved to its saved position.
        const bool keep = wasClosing && m_portrait->IsOpen() && m_portraitFile == file;
        if (!keep)
        {
            // Cleared before opening, so a failed Open() leaves no file name and the portrait is
            // hidden below instead of showing the previous actor.
            m_portraitFile.clear();
            if (m_portrait->Open(file.c_str(), kPortraitTexture))
            {
                m_portraitFile = file;
            }
        }
        if (!m_portraitFile.empty() && m_portrait->IsOpen())
        {
            m_portrait->SeekTo(GetSavedPortraitPosition(m_portraitFile));
            m_portrait->SetVisible(true);
            ++m_stats.portraitsShown;
        }
        else
        {
            m_portrait->SetVisible(false);
        }
    }

    LocString subtitle;
    // An id without text still shows something: the id itself, formatted into the kUnknownTextId
    // text.
    if (line.locId < 0 || !Localizer::GetString(subtitle, static_cast<uint32_t>(line.locId)))
    {
        char16_t number[80] = {};
        Localizer::ConvertNumber2Localized(line.locId, number, 80);
        Localizer::FormatText(subtitle, kUnknownTextId, std::u16string_view(number));
    }
    const std::string narrow = base::Utf16ToUtf8(subtitle.GetText());
    ScriptLog("LocID: %d\tsubtitle: %s", static_cast<int>(line.locId), narrow.c_str());
    if (m_subtitle != nullptr)
    {
        m_subtitle->SetText(subtitle.GetText().c_str());
        m_subtitle->SetVisible(true);
        ++m_stats.linesShown;
    }
    if (m_subtitleBackground != nullptr)
    {
        m_subtitleBackground->SetVisible(true);
    }

    // The line's own actor name wins; the name id in the portrait's Lua file is used only if that
    // gave no text.
    LocString name;
    if (line.actorNameId >= 0)
    {
        Localizer::GetString(name, static_cast<uint32_t>(line.actorNameId));
    }
    bool intercepted = false;
    Velloc state("");
    if (VellocSave::LoadLua(state, file.c_str(), VellocSave::Mode::Data))
    {
        double nameId = 0.0;
        // The upper bound is 2^32. A double outside the range of uint32_t must not be cast to it,
        // and a NaN fails both comparisons.
        if (name.IsEmpty() && state.GetNumber("actor_name_loc_id", nameId) && nameId >= 0.0 &&
            nameId < 4294967296.0)
        {
            Localizer::GetString(name, static_cast<uint32_t>(nameId));
        }
        bool flag = false;
        intercepted = state.GetBoolean("intercepted_vox", flag) && flag;
    }
    if (m_interceptedVox != nullptr)
    {
        // Set for every line, so the mark of an intercepted line does not stay on for the next
        // one. It is off when the file cannot be loaded or lacks the flag.
        m_interceptedVox->SetVisible(intercepted);
    }
    if (m_actorName != nullptr)
    {
        m_actorName->SetText(name.GetText().c_str());
    }
    if (m_intelEvent != nullptr)
    {
        m_intelEvent->SetVisible(true);
    }
}

void TalkingHeadPlayer::ClearTexts()
{
    if (m_subtitle != nullptr)
    {
        m_subtitle->SetText(u"");
    }
    if (m_actorName != nullptr)
    {
        m_actorName->SetText(u"");
    }
}

void TalkingHeadPlayer::Update(float seconds)
{
    // The movie manager takes a new panel at its next update: until then it has no movie.
    if (m_movie == nullptr && m_findsMovie)
    {
        BindMovie();
    }
    // Only an in-game player follows the match's pause. While paused, neither the line's time nor
    // the closing countdown runs, but the ids are still published at the end.
    const bool paused = m_inGame && m_services.isPaused && m_services.isPaused();
    if (m_portrait != nullptr && paused != m_portraitPaused)
    {
        if (paused)
        {
            m_portrait->Pause();
        }
        else
        {
            m_portrait->Resume();
        }
        m_portraitPaused = paused;
    }
    if (!paused)
    {
        // One step per update: a line that ends here lets the next one start at the following
        // update, not in the same one.
        if (IsPlaying())
        {
            UpdateCurrent(seconds);
        }
        else if (!m_queue.empty())
        {
            StartSpeech();
        }
        if (m_closingActive)
        {
            m_closingTime -= seconds;
            if (m_closingTime <= 0.0f)
            {
                m_closingActive = false;
                // The position is taken before Stop(), so the portrait can resume from there when
                // the same file is shown again.
                SavePortraitPosition();
                if (m_portrait != nullptr)
                {
                    m_portrait->Stop();
                }
                // The in-game panel is only hidden. Other panels play their closing animation and
                // return to state 0, so the next War Room line slides the panel in again.
                if (m_panelSlot == kInGameSlot)
                {
                    if (m_intelEvent != nullptr)
                    {
                        m_intelEvent->SetVisible(false);
                    }
                }
                else if (m_movie != nullptr)
                {
                    if (m_container != nullptr)
                    {
                        m_container->SetFrameLabel("closing", true);
                    }
                    m_panelState = 0;
                    ClearTexts();
                }
            }
        }
    }
    RefreshQueuedLocIds();
}

bool TalkingHeadPlayer::HasLineEnded() const
{
    if (m_sound == nullptr)
    {
        // With 1 second left and updates of 0.25, a line without a voice ends at the fifth update,
        // when its time drops below zero; a voice without wave data ends at the fourth, at exactly
        // zero.
        return m_remaining < 0.0f;
    }
    // A voice without wave data (a placeholder) may sound for ever on the library's clock: its
    // line keeps to its time.
    if (m_sound->dataSeconds() <= 0.0f)
    {
        return m_remaining <= 0.0f;
    }
    // With real wave data the voice alone decides, however far the line's time has run down.
    return !m_sound->active();
}

void TalkingHeadPlayer::UpdateCurrent(float seconds)
{
    const Line& line = m_queue.front();
    // Copied now because StopCurrent(true) pops the head and leaves `line` dangling; nothing may
    // read it after that call.
    const bool held = line.sticky || line.hold;
    m_remaining -= seconds;
    if (!HasLineEnded())
    {
        return;
    }
    // Runs once per playing, at the first update after the line has ended, so the hold time starts
    // from zero there.
    if (!m_holdStarted)
    {
        m_heldFor = 0.0f;
        SavePortraitPosition();
        m_holdStarted = true;
    }
    if (!held)
    {
        StopCurrent(true);
        return;
    }
    m_heldFor += seconds;
    // A held line with text stays on screen and replays after kStickyReplaySeconds.
    // StopCurrent(false) resets the hold time and StartSpeech() clears m_holdStarted, so the cycle
    // begins anew. A held line without text has nothing to keep on screen and is removed.
    if (m_heldFor >= kStickyReplaySeconds)
    {
        StopCurrent(false);  // it stays at the head and plays again
        StartSpeech();
    }
    else if (!line.showText)
    {
        StopCurrent(true);
    }
}

void TalkingHeadPlayer::StopCurrent(bool removeHead)
{
    // When nothing is playing the queue is left alone and only the ids are published. With
    // `removeHead` false the line stays at the front for a replay.
    if (IsPlaying())
    {
        if (m_sound != nullptr)
        {
            m_sound->stop(1);
            m_sound.reset();
        }
        m_remaining = 0.0f;
        // The head's blockInput must be read before the pop below removes it.
        m_heldFor = 0.0f;
        // One level per line: a held line played again keeps the input it blocks.
        if (removeHead && m_queue.front().blockInput && m_services.releaseInput)
        {
            m_services.releaseInput();
        }
        if (removeHead)
        {
            m_queue.pop_front();
        }
        m_idle = true;
        // If the next line shows text, the panel stays open for it and no countdown is started.
        if (m_queue.empty() || !m_queue.front().showText)
        {
            ArmClosing();
        }
        SavePortraitPosition();
    }
    RefreshQueuedLocIds();
}

void TalkingHeadPlayer::UnstickCurrent()
{
    // Affects only the head. The line is not cut off: it still plays to its end, and the next
    // UpdateCurrent() after that removes it.
    if (!m_queue.empty())
    {
        m_queue.front().sticky = false;
        m_queue.front().hold = false;
    }
}

void TalkingHeadPlayer::StopAll()
{
    if (!m_queue.empty())
    {
        // Needed because StopCurrent() looks at the following line: with two text lines queued it
        // would not start the countdown, and clearing the queue would then leave the panel open.
        ArmClosing();
    }
    StopCurrent(true);
    m_queue.clear();
    SavePortraitPosition();
    RefreshQueuedLocIds();
}

// Portrait positions

void TalkingHeadPlayer::SavePortraitPosition()
{
    if (m_portrait == nullptr)
    {
        return;
    }
    // Positions are kept per portrait file, so each actor's clip continues where it last stopped,
    // even if others spoke in between.
    const std::string key = m_portrait->IsOpen() ? m_portraitFile : std::string();
    m_portraitPositions[key] = m_portrait->GetTime();
}

float TalkingHeadPlayer::GetSavedPortraitPosition(const std::string& file) const
{
    const auto found = m_portraitPositions.find(file);
    // A portrait not shown before starts at its beginning.
    return found != m_portraitPositions.end() ? found->second : 0.0f;
}
