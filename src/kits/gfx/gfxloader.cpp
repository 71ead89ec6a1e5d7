/*
 * Turns a movie url into a definition, using the collaborators held in the loader's state slots.
 * The setters here pass through SetState, which checks a state's type before storing it, and the
 * typed getters rely on that check when they cast back. CreateMovie takes the url through the URL
 * builder, the file opener and the parser in turn, and a step that fails leaves its message in
 * m_lastError. Separately, a locked list of live loaders tells which loader is current and which
 * thread counts as the main one.
 */
#include <algorithm>
#include <mutex>

#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// The live loaders in the order made; the last is the current one. Guarded by s_loadersLock.
std::mutex s_loadersLock;
std::vector<GFxLoader*> s_loaders;

// The largest description file the loader reads.
constexpr int32_t kMaxMovieFileBytes = 16 * 1024 * 1024;

// The kit's own reader: UI descriptions made into the runtime's definitions.
const GFxMovieParser& DefaultMovieParser()
{
    // Made on the first call; the language makes this initialization thread-safe, so loader
    // threads may arrive here together.
    static const GFxMovieParser parser = MakeUIDescriptionParser(GFxMakeMovieDef);
    return parser;
}

// The cast itself checks nothing: it holds because SetState refuses a state whose GetStateType
// differs from the slot. An empty slot gives null.
template <typename T>
T* StateAs(const GFxLoader& loader, GFxState::StateType type)
{
    return static_cast<T*>(loader.GetState(type));
}
}  // namespace

GFxLoader::GFxLoader(GFxFileOpener* fileOpener) : m_creatingThread(std::this_thread::get_id())
{
    // Done before the loader joins the list, so a thread that finds it through GetCurrent doesn't
    // meet it without its opener.
    SetFileOpener(fileOpener);
    const std::lock_guard<std::mutex> lock(s_loadersLock);
    s_loaders.push_back(this);
}

GFxLoader::~GFxLoader()
{
    const std::lock_guard<std::mutex> lock(s_loadersLock);
    // Loaders may go in any order: when the current one goes, the newest of the rest takes its
    // place.
    s_loaders.erase(std::remove(s_loaders.begin(), s_loaders.end(), this), s_loaders.end());
}

GFxLoader* GFxLoader::GetCurrent()
{
    const std::lock_guard<std::mutex> lock(s_loadersLock);
    return s_loaders.empty() ? nullptr : s_loaders.back();
}

// The main thread is the one that made the current loader, so a newer loader made on another
// thread moves the answer there while it is current. With no loader alive, every thread counts as
// main.
bool GFxIsMainThread()
{
    // The list is read directly below, since GetCurrent would lock the same non-recursive mutex
    // again. Holding the lock also keeps the loader alive, as its destructor must take it first.
    const std::lock_guard<std::mutex> lock(s_loadersLock);
    return s_loaders.empty() || s_loaders.back()->GetCreatingThread() == std::this_thread::get_id();
}

void GFxLoader::SetState(GFxState::StateType type, GFxState* state)
{
    if (type >= GFxState::State_Count || (state != nullptr && state->GetStateType() != type))
    {
        return;  // a state goes into its own slot only
    }
    // Share adds the slot's own reference, and the old state is released only after that, so
    // setting the same state again can't delete it. Null empties the slot.
    m_states[type] = GFxPtr<GFxState>::Share(state);
}

GFxState* GFxLoader::GetState(GFxState::StateType type) const
{
    return type < GFxState::State_Count ? m_states[type].Get() : nullptr;
}

void GFxLoader::SetImageCreator(GFxImageCreator* creator)
{
    SetState(GFxState::State_ImageCreator, creator);
}
void GFxLoader::SetImageLoader(GFxImageLoader* loader)
{
    SetState(GFxState::State_ImageLoader, loader);
}
void GFxLoader::SetRenderConfig(GFxRenderConfig* config)
{
    SetState(GFxState::State_RenderConfig, config);
}
void GFxLoader::SetTranslator(GFxTranslator* translator)
{
    SetState(GFxState::State_Translator, translator);
}
void GFxLoader::SetUserEventHandler(GFxUserEventHandler* handler)
{
    SetState(GFxState::State_UserEventHandler, handler);
}

GFxLog* GFxLoader::GetLog() const
{
    return StateAs<GFxLog>(*this, GFxState::State_Log);
}
GFxFileOpener* GFxLoader::GetFileOpener() const
{
    return StateAs<GFxFileOpener>(*this, GFxState::State_FileOpener);
}
GFxURLBuilder* GFxLoader::GetURLBuilder() const
{
    return StateAs<GFxURLBuilder>(*this, GFxState::State_URLBuilder);
}
GFxImageCreator* GFxLoader::GetImageCreator() const
{
    return StateAs<GFxImageCreator>(*this, GFxState::State_ImageCreator);
}
GFxImageLoader* GFxLoader::GetImageLoader() const
{
    return StateAs<GFxImageLoader>(*this, GFxState::State_ImageLoader);
}
GFxRenderConfig* GFxLoader::GetRenderConfig() const
{
    return StateAs<GFxRenderConfig>(*this, GFxState::State_RenderConfig);
}
GFxTranslator* GFxLoader::GetTranslator() const
{
    return StateAs<GFxTranslator>(*this, GFxState::State_Translator);
}
GFxUserEventHandler* GFxLoader::GetUserEventHandler() const
{
    return StateAs<GFxUserEventHandler>(*this, GFxState::State_UserEventHandler);
}
GFxFontLib* GFxLoader::GetFontLib() const
{
    return StateAs<GFxFontLib>(*this, GFxState::State_FontLib);
}
GFxFontMap* GFxLoader::GetFontMap() const
{
    return StateAs<GFxFontMap>(*this, GFxState::State_FontMap);
}

void GFxLoader::SetMovieParser(GFxMovieParser parser)
{
    m_parser = std::move(parser);
}

GFxMovieDef* GFxLoader::CreateMovie(const char* url, uint32_t /*loadFlags*/)
{
    m_lastError.clear();
    // Every failure leaves through here, so the stored message and the logged one are the same.
    const auto fail = [this](std::string message) -> GFxMovieDef*
    {
        m_lastError = std::move(message);
        if (GFxLog* log = GetLog())
        {
            log->LogMessage(m_lastError.c_str());
        }
        return nullptr;
    };

    if (url == nullptr || *url == '\0')
    {
        return fail("UI -- no movie file named");
    }
    GFxURLBuilder::LocationInfo location;
    location.use = GFxURLBuilder::File_Regular;
    location.fileName = url;
    std::string path;
    if (GFxURLBuilder* builder = GetURLBuilder())
    {
        builder->BuildURL(&path, location);
    }
    else
    {
        GFxURLBuilder::DefaultBuildURL(&path, location);
    }

    GFxFileOpener* opener = GetFileOpener();
    if (opener == nullptr)
    {
        return fail("UI -- " + path + ": no file opener");
    }
    // Adopts the opened file's reference, so each return below releases it, the failing ones
    // included.
    GFxPtr<GFile> file(opener->OpenFile(path.c_str()));
    if (!file || !file->IsValid())
    {
        return fail("UI -- " + path + ": cannot open");
    }
    const int32_t length = file->GetLength();
    // Checked before allocating, as a negative length cast to size_t would ask for an enormous
    // buffer. Exactly 16777216 bytes still passes, and an empty file goes on to the parser as
    // empty text.
    if (length < 0 || length > kMaxMovieFileBytes)
    {
        return fail("UI -- " + path + ": size " + std::to_string(length) + " out of bounds");
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    int32_t done = 0;
    // Read may give fewer bytes than asked: if 100 are wanted and 60 come, the next call asks for
    // 40 at offset 60. A result of 0 or less fails instead of looping forever, and one above the
    // request is refused so that done never passes length.
    while (done < length)
    {
        const int32_t read =
            file->Read(reinterpret_cast<uint8_t*>(bytes.data()) + done, length - done);
        if (read <= 0 || read > length - done)
        {
            return fail("UI -- " + path + ": read failed at byte " + std::to_string(done));
        }
        done += read;
    }
    file->Close();

    const GFxMovieParser& parser = m_parser ? m_parser : DefaultMovieParser();
    std::string error;
    GFxMovieDef* definition = parser(path.c_str(), bytes, &error);
    if (definition == nullptr)
    {
        // The parser's own message is passed on unchanged; the general one stands in when it left
        // none.
        return fail(error.empty() ? "UI -- " + path + ": not a description" : error);
    }
    return definition;
}
