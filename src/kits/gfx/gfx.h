#pragma once

// Our UI runtime's public face: the loader with its states, movie definitions and views, the
// FSCommand handler, input events, viewports, and the display list a view hands to the
// renderer. The kit knows nothing of the game's renderer, fonts or files: the game installs
// states (file opener, image loader, translator, render configuration with a renderer and a
// glyph source...) on the loader and the kit calls them.
//
// Threads: definitions and views may be made on any thread (their reference counts are
// atomic); Advance, Invoke, HandleEvent and Display run on the main thread, which is the
// thread that made the loader (GFxIsMainThread).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kits/gfx/gfxjournal.h"
#include "kits/gfx/gfxvalue.h"

class GFxMovieDef;
class GFxMovieView;
class GImageInfo;

// ----------------------------------------------------------------------------------------
// Geometry, viewports and input events

struct GFxPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

struct GFxRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

// Where a view draws on the frame buffer: the buffer size, the movie's rectangle in it
// (pixels) and an optional scissor rectangle.
struct GFxViewport
{
    enum Flags : uint32_t
    {
        UseScissorRect = 1,
    };

    int32_t bufferWidth = 0;
    int32_t bufferHeight = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1;
    int32_t height = 1;
    int32_t scissorLeft = 0;
    int32_t scissorTop = 0;
    int32_t scissorWidth = 0;
    int32_t scissorHeight = 0;
    float scale = 1.0f;
    float aspectRatio = 1.0f;
    uint32_t flags = 0;
};

// An input event for a view. Pointer positions are movie pixels relative to the viewport.
struct GFxEvent
{
    enum Type : uint8_t
    {
        None = 0,
        MouseMove,
        MouseDown,
        MouseUp,
        MouseWheel,
        KeyDown,
        KeyUp,
        Char,
    };
    enum Modifiers : uint8_t
    {
        Shift = 1,
        Control = 2,
        Alt = 4,
    };

    Type type = None;
    uint8_t button = 0;  // mouse down and up: 0 left, 1 right, 2 middle
    float x = 0.0f;      // mouse events
    float y = 0.0f;
    int32_t scrollDelta = 0;  // mouse wheel
    uint32_t keyCode = 0;     // key down and up (the platform's virtual key numbers)
    uint8_t asciiCode = 0;    // key down and up: the character of the key, 0 when none
    uint8_t modifiers = 0;    // key down and up: Modifiers bits
    char32_t codePoint = 0;   // Char

    static GFxEvent Mouse(Type type, float x, float y, uint8_t button = 0);
    static GFxEvent Wheel(float x, float y, int32_t delta);
    static GFxEvent Key(Type type, uint32_t keyCode, uint8_t asciiCode = 0, uint8_t modifiers = 0);
    static GFxEvent Character(char32_t codePoint);
};

// ----------------------------------------------------------------------------------------
// Pictures

// Decoded pixels. Rows top first, `pitch` bytes apart.
class GImage : public GFxRefCountBase
{
public:
    enum Format : uint8_t
    {
        RGB888 = 0,
        ARGB8888 = 1,  // bytes in memory order R, G, B, A
        A8 = 2,
        DXT1 = 3,
        DXT3 = 4,
        DXT5 = 5,
    };

    Format format = ARGB8888;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    std::vector<uint8_t> data;
};

// A picture a movie shows: the pixels (may be null for a picture the renderer owns, such as a
// render target), its size, its name, and an id unique for the run that the renderer keys its
// textures by.
class GImageInfo : public GFxRefCountBase
{
public:
    GImageInfo();
    explicit GImageInfo(GImage* adoptedImage, std::string name = {});

    uint32_t GetTextureId() const { return m_textureId; }
    GImage* GetImage() const { return m_image.Get(); }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    const std::string& GetName() const { return m_name; }
    void SetSize(uint32_t width, uint32_t height);

private:
    uint32_t m_textureId;
    GFxPtr<GImage> m_image;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::string m_name;
};

// ----------------------------------------------------------------------------------------
// The display list a view builds in Display and the renderer draws, in order.

// Colour transform: result = colour x mul + add, per channel R, G, B, A; add in colour units
// (-255..255).
struct GFxCxform
{
    float mul[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // `this` applied after `inner` (a child's transform inside its parent's).
    GFxCxform Concatenate(const GFxCxform& inner) const;
    bool IsIdentity() const;
    // Transforms a 0xAARRGGBB colour, clamping each channel to 0..255.
    uint32_t Apply(uint32_t argb) const;
};

// A textured or flat quad. Corners in buffer pixels, clockwise from the top-left of the
// picture; uv in 0..1. The pixel is texel (or white without image) x colour, then cxform.
struct GFxDisplayQuad
{
    GFxPoint corners[4];
    GFxPoint uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const GImageInfo* image = nullptr;  // null: a flat fill; valid during the draw
    uint32_t textureId = 0;             // the image's id, 0 for a flat fill
    uint32_t colour = 0xFFFFFFFF;       // 0xAARRGGBB
    GFxCxform cxform;
    int32_t scissor = -1;  // index into GFxDisplayList::scissors, -1 for none
};

// A run of text on one baseline: the font (its name after the font map), size in pixels,
// colour, the pen origin and one pen position per character (buffer pixels).
struct GFxGlyphRun
{
    enum Style : uint8_t
    {
        Italic = 1,
        Bold = 2,
    };

    std::string fontName;
    float size = 12.0f;
    uint8_t style = 0;
    uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB, the clip's cxform already applied
    GFxPoint origin;
    std::u16string text;
    std::vector<GFxPoint> positions;  // one per UTF-16 unit of `text`
    int32_t scissor = -1;
};

struct GFxDisplayList
{
    enum ItemKind : uint8_t
    {
        QuadItem,
        GlyphRunItem,
    };
    struct Item
    {
        ItemKind kind;
        uint32_t index;  // into quads or glyphRuns
    };

    GFxViewport viewport;
    float backgroundAlpha = 1.0f;
    uint32_t backgroundColour = 0xFF000000;
    std::vector<GFxDisplayQuad> quads;
    std::vector<GFxGlyphRun> glyphRuns;
    std::vector<GFxRect> scissors;  // buffer pixels
    std::vector<Item> items;        // drawing order

    void Clear();
    void AddQuad(const GFxDisplayQuad& quad);
    void AddGlyphRun(GFxGlyphRun run);
    int32_t AddScissor(const GFxRect& rect);  // returns its index
};

// Draws display lists; the game implements it over its device.
class GFxRenderer : public GFxRefCountBase
{
public:
    virtual void Draw(const GFxDisplayList& list) = 0;
};

struct GFxFontMetrics
{
    float ascent = 0.0f;   // above the baseline, pixels
    float descent = 0.0f;  // below the baseline, pixels
    float lineHeight = 0.0f;
};

// Font metrics for text layout and hit boxes. The defaults are a fixed-pitch stand-in so that
// layout works without fonts (headless tests): advance 0.6, ascent 0.8, descent 0.2 and line
// height 1.2 times the size.
class GFxGlyphSource : public GFxRefCountBase
{
public:
    virtual float GetAdvance(const char* fontName, float size, uint8_t style, char32_t codePoint);
    virtual GFxFontMetrics GetMetrics(const char* fontName, float size, uint8_t style);
};

// ----------------------------------------------------------------------------------------
// Files

// A file the kit reads through the file opener. Positions and lengths are -1 without a file.
class GFile : public GFxRefCountBase
{
public:
    enum SeekOrigin : int32_t
    {
        SeekSet = 0,
        SeekCur = 1,
        SeekEnd = 2,
    };

    virtual const char* GetFilePath() = 0;
    virtual bool IsValid() = 0;
    virtual bool IsWritable() { return false; }
    virtual int32_t Tell() = 0;
    virtual int64_t LTell() { return Tell(); }
    virtual int32_t GetLength() = 0;
    virtual int64_t LGetLength() { return GetLength(); }
    virtual int32_t GetErrorCode() = 0;
    virtual int32_t Write(const uint8_t* buffer, int32_t count) = 0;
    virtual int32_t Read(uint8_t* buffer, int32_t count) = 0;
    virtual int32_t SkipBytes(int32_t count) = 0;
    virtual int32_t BytesAvailable() = 0;
    virtual bool Flush() = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int64_t LSeek(int64_t offset, int32_t origin) = 0;
    virtual bool ChangeSize(int32_t newSize) = 0;
    virtual int32_t CopyFromStream(GFile* source, int32_t count) = 0;
    virtual bool Close() = 0;
};

// ----------------------------------------------------------------------------------------
// Loader states: objects the game installs on the loader (and some on a view).

class GFxState : public GFxRefCountBase
{
public:
    enum StateType : uint8_t
    {
        State_Log,
        State_FileOpener,
        State_URLBuilder,
        State_ImageCreator,
        State_ImageLoader,
        State_RenderConfig,
        State_Translator,
        State_UserEventHandler,
        State_FontLib,
        State_FontMap,
        State_FSCommandHandler,
        State_Count,
    };

    explicit GFxState(StateType type) : m_stateType(type) {}
    StateType GetStateType() const { return m_stateType; }

private:
    StateType m_stateType;
};

class GFxLog : public GFxState
{
public:
    GFxLog() : GFxState(State_Log) {}
    virtual void LogMessage(const char* text) = 0;
};

class GFxFileOpener : public GFxState
{
public:
    GFxFileOpener() : GFxState(State_FileOpener) {}
    // Opens a file for reading; null when it cannot be opened. One reference for the caller.
    virtual GFile* OpenFile(const char* url) = 0;
};

class GFxURLBuilder : public GFxState
{
public:
    enum FileUse : uint8_t
    {
        File_Regular = 0,      // a movie loaded by the game
        File_Import = 1,       // a movie imported by a movie
        File_ImageImport = 2,  // a picture a movie names
        File_LoadMovie = 3,    // a clip loaded into a movie
    };
    struct LocationInfo
    {
        FileUse use = File_Regular;
        std::string fileName;
        std::string parentPath;  // the folder of the movie asking, with its trailing '/'
    };

    GFxURLBuilder() : GFxState(State_URLBuilder) {}
    virtual void BuildURL(std::string* url, const LocationInfo& location);
    // The kit's own building: a relative name is put under the parent's path.
    static void DefaultBuildURL(std::string* url, const LocationInfo& location);
};

class GFxImageCreator : public GFxState
{
public:
    struct CreateInfo
    {
        GImage* image = nullptr;         // a decoded picture handed over, or null
        const char* fileName = nullptr;  // a picture asked for by name, or null
    };

    GFxImageCreator() : GFxState(State_ImageCreator) {}
    // A picture for the request, one reference for the caller; null when none.
    virtual GImageInfo* CreateImage(const CreateInfo& info) = 0;
};

class GFxImageLoader : public GFxState
{
public:
    GFxImageLoader() : GFxState(State_ImageLoader) {}
    // The picture of an "img://" URL, one reference for the caller; null when none.
    virtual GImageInfo* LoadImage(const char* url) = 0;
};

class GFxRenderConfig : public GFxState
{
public:
    explicit GFxRenderConfig(GFxRenderer* renderer = nullptr, GFxGlyphSource* glyphs = nullptr,
                             uint32_t flags = 0);

    GFxRenderer* GetRenderer() const { return m_renderer.Get(); }
    GFxGlyphSource* GetGlyphSource() const { return m_glyphs.Get(); }
    uint32_t GetFlags() const { return m_flags; }

private:
    GFxPtr<GFxRenderer> m_renderer;
    GFxPtr<GFxGlyphSource> m_glyphs;
    uint32_t m_flags;
};

class GFxTranslator : public GFxState
{
public:
    GFxTranslator() : GFxState(State_Translator) {}
    // The translation of `key`; false leaves the text as written.
    virtual bool Translate(std::u16string* translation, const char16_t* key) = 0;
};

class GFxUserEventHandler : public GFxState
{
public:
    GFxUserEventHandler() : GFxState(State_UserEventHandler) {}
    virtual void HandleEvent(GFxMovieView* view, int32_t event) = 0;
};

// The fonts the definitions added to it carry, kept in the order added.
class GFxFontLib : public GFxState
{
public:
    GFxFontLib() : GFxState(State_FontLib) {}
    void AddFontsFrom(GFxMovieDef* definition, bool pin);
    size_t GetDefinitionCount() const { return m_definitions.size(); }
    GFxMovieDef* GetDefinition(size_t index) const { return m_definitions[index].Get(); }

private:
    std::vector<GFxPtr<GFxMovieDef>> m_definitions;
};

// Font names movies ask for, mapped to the fonts the game has.
class GFxFontMap : public GFxState
{
public:
    enum MapFontFlags : uint8_t
    {
        MFF_Normal = 0,
        MFF_Italic = 1,
        MFF_Bold = 2,
        MFF_BoldItalic = 3,
    };
    struct MapEntry
    {
        std::string fontName;
        MapFontFlags flags = MFF_Normal;
        float scale = 1.0f;
    };

    GFxFontMap() : GFxState(State_FontMap) {}
    // Maps `fontName` (case-insensitive ASCII); false when it is mapped already.
    bool MapFont(const char* fontName, const char* newFontName, MapFontFlags flags = MFF_Normal,
                 float scale = 1.0f);
    bool GetFontMapping(const char* fontName, MapEntry* entry) const;

private:
    std::vector<std::pair<std::string, MapEntry>> m_entries;  // lower-case name, in order
};

// Receives the FSCommands of a view.
class GFxFSCommandHandler : public GFxState
{
public:
    GFxFSCommandHandler() : GFxState(State_FSCommandHandler) {}
    virtual void Callback(GFxMovieView* view, const char* command, const char* args) = 0;
};

// The longest FSCommand argument text a handler receives; longer texts are cut (on a UTF-8
// character boundary).
constexpr size_t kGFxFSCommandArgumentLimit = 1024;
std::string_view GFxCutFSCommandArgs(std::string_view args);

// ----------------------------------------------------------------------------------------
// Movie definitions and views

// A loaded movie: its stage and its clips. Views are made from it.
// The root array several answers come back in.
inline constexpr const char* kGFxReturnValueArray = "_level0.g_ReturnValueArray";

class GFxMovieDef : public GFxRefCountBase
{
public:
    virtual float GetWidth() const = 0;
    virtual float GetHeight() const = 0;
    virtual float GetFrameRate() const = 0;
    virtual uint32_t GetClipCount() const = 0;
    virtual const char* GetFileURL() const = 0;
    // A new view playing this movie, one reference for the caller; null when none can be
    // made. `initFirstFrame` runs the first frame's actions at once.
    virtual GFxMovieView* CreateInstance(bool initFirstFrame = true) = 0;
};

// One playing movie.
class GFxMovieView : public GFxRefCountBase
{
public:
    // Calls the root function `method` with `count` arguments. False when the movie has no
    // such function (or it failed); `result`, when given, receives the answer (undefined
    // for none). A text in the result stays valid until the next call on this view.
    virtual bool Invoke(const char* method, GFxValue* result, const GFxValue* args,
                        uint32_t count) = 0;
    // Variables by path ("_level0.name"). Texts stay valid until the next call on this view.
    virtual bool GetVariable(GFxValue* value, const char* path) const = 0;
    // Reads `count` elements from `index` of the array at `path`; false when the array is
    // missing or shorter. As floats, an element that is not a finite number fails the read.
    virtual bool GetVariableArray(const char* path, uint32_t index, GFxValue* values,
                                  uint32_t count) const = 0;
    virtual bool GetVariableArray(const char* path, uint32_t index, float* values,
                                  uint32_t count) const = 0;
    virtual bool SetVariable(const char* path, const GFxValue& value) = 0;

    // Moves time on by `dt` seconds, stepping at most `frameCatchUpCount` frames.
    virtual void Advance(float dt, int32_t frameCatchUpCount = 2) = 0;
    // Returns non-zero when the event was handled.
    virtual int32_t HandleEvent(const GFxEvent& event) = 0;
    // Builds the display list and hands it to the render configuration's renderer.
    virtual void Display() = 0;

    virtual void GetViewport(GFxViewport* viewport) const = 0;
    virtual void SetViewport(const GFxViewport& viewport) = 0;
    virtual void SetBackgroundAlpha(float alpha) = 0;
    // Installs the handler (adds a reference; null removes it).
    virtual void SetFSCommandHandler(GFxFSCommandHandler* handler) = 0;
    virtual GFxFSCommandHandler* GetFSCommandHandler() const = 0;

    // The definition; no reference added, valid while the view lives. May be null.
    virtual GFxMovieDef* GetMovieDef() const = 0;
    // What this view did: invokes, FSCommands, frame changes...
    virtual const GFxJournal& GetJournal() const = 0;
    // Invokes of root functions that neither the runtime nor the movie answers: how many, and
    // the name of the first (empty when none). Views that cannot tell answer 0.
    virtual size_t GetUnknownCallCount() const { return 0; }
    virtual std::string GetFirstUnknownCall() const { return {}; }
};

// ----------------------------------------------------------------------------------------
// The loader

// Turns the bytes of a description file into a definition, one reference for the caller;
// null with a message in `error` when it cannot.
using GFxMovieParser =
    std::function<GFxMovieDef*(const char* url, std::string_view bytes, std::string* error)>;

class GFxLoader
{
public:
    enum LoadFlags : uint32_t
    {
        LoadAll = 0,
    };

    // Records the creating thread as the main thread.
    explicit GFxLoader(GFxFileOpener* fileOpener = nullptr);
    ~GFxLoader();
    GFxLoader(const GFxLoader&) = delete;
    GFxLoader& operator=(const GFxLoader&) = delete;

    // States: setting one adds a reference (null clears the slot); getters add none.
    void SetState(GFxState::StateType type, GFxState* state);
    GFxState* GetState(GFxState::StateType type) const;

    void SetLog(GFxLog* log) { SetState(GFxState::State_Log, log); }
    void SetFileOpener(GFxFileOpener* opener) { SetState(GFxState::State_FileOpener, opener); }
    void SetURLBuilder(GFxURLBuilder* builder) { SetState(GFxState::State_URLBuilder, builder); }
    void SetImageCreator(GFxImageCreator* creator);
    void SetImageLoader(GFxImageLoader* loader);
    void SetRenderConfig(GFxRenderConfig* config);
    void SetTranslator(GFxTranslator* translator);
    void SetUserEventHandler(GFxUserEventHandler* handler);
    void SetFontLib(GFxFontLib* fontLib) { SetState(GFxState::State_FontLib, fontLib); }
    void SetFontMap(GFxFontMap* fontMap) { SetState(GFxState::State_FontMap, fontMap); }

    GFxLog* GetLog() const;
    GFxFileOpener* GetFileOpener() const;
    GFxURLBuilder* GetURLBuilder() const;
    GFxImageCreator* GetImageCreator() const;
    GFxImageLoader* GetImageLoader() const;
    GFxRenderConfig* GetRenderConfig() const;
    GFxTranslator* GetTranslator() const;
    GFxUserEventHandler* GetUserEventHandler() const;
    GFxFontLib* GetFontLib() const;
    GFxFontMap* GetFontMap() const;

    // Sets the reader of description files; an empty one gives back the kit's own, which
    // reads UI descriptions into the runtime's definitions.
    void SetMovieParser(GFxMovieParser parser);
    // Opens `url` through the file opener (after the URL builder), reads it whole and parses
    // it; one reference for the caller, null on failure (the reason goes to the log state and
    // to GetLastError).
    GFxMovieDef* CreateMovie(const char* url, uint32_t loadFlags = LoadAll);
    const std::string& GetLastError() const { return m_lastError; }

    std::thread::id GetCreatingThread() const { return m_creatingThread; }

    // The loader most recently made and still alive, or null.
    static GFxLoader* GetCurrent();

private:
    GFxPtr<GFxState> m_states[GFxState::State_Count];
    GFxMovieParser m_parser;
    std::string m_lastError;
    std::thread::id m_creatingThread;
};

// True on the thread that made the current loader, and everywhere when there is no loader.
bool GFxIsMainThread();
