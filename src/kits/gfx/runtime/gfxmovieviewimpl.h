#pragma once

// The kit's movie view: plays one definition. It steps the clips' timelines at the stage
// rate, runs frame actions and the functions the description declares, answers the default
// root calls itself, raises FSCommands through the installed handler, turns pointer events
// into the widget commands ("OnPress"...), feeds characters to the focused text field and
// builds the display list it hands to the renderer. Time comes only from Advance.
//
// Pointer positions (events and "Receive_HitTest") are pixels from the viewport's origin;
// the view maps them onto the stage as Display maps the stage onto the viewport. The journal
// keeps the calls with their arguments, the FSCommands and the frame jumps that calls and
// actions make (not the timeline's own steps).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/gfxvariables.h"
#include "kits/gfx/runtime/gfxclipinstance.h"

class GFxMovieDefImpl;

class GFxMovieViewImpl : public GFxMovieView
{
public:
    // The most bytes (UTF-8) a focused text field takes from typed characters.
    static constexpr size_t kMaxTypedTextBytes = 1024;
    // The longest array "_level0.g_ReturnValueArray" (or any array variable) holds.
    static constexpr size_t kMaxArrayLength = GFxVariables::kMaxArrayLength;
    // The most actions one call or frame step runs (frame actions that jump back and forth
    // are cut there).
    static constexpr size_t kMaxActionsPerRun = 4096;
    // How deep calls nest when command handlers call back into the view.
    static constexpr int32_t kMaxCallDepth = 16;
    static constexpr const char* kReturnArrayPath = kGFxReturnValueArray;

    // Keeps a reference to `definition`; takes the current loader's states.
    explicit GFxMovieViewImpl(GFxMovieDefImpl* definition);
    ~GFxMovieViewImpl() override;

    // GFxMovieView
    bool Invoke(const char* method, GFxValue* result, const GFxValue* args,
                uint32_t count) override;
    bool GetVariable(GFxValue* value, const char* path) const override;
    bool GetVariableArray(const char* path, uint32_t index, GFxValue* values,
                          uint32_t count) const override;
    bool GetVariableArray(const char* path, uint32_t index, float* values,
                          uint32_t count) const override;
    bool SetVariable(const char* path, const GFxValue& value) override;
    void Advance(float dt, int32_t frameCatchUpCount = 2) override;
    int32_t HandleEvent(const GFxEvent& event) override;
    void Display() override;
    void GetViewport(GFxViewport* viewport) const override { *viewport = m_viewport; }
    void SetViewport(const GFxViewport& viewport) override { m_viewport = viewport; }
    void SetBackgroundAlpha(float alpha) override { m_backgroundAlpha = alpha; }
    void SetFSCommandHandler(GFxFSCommandHandler* handler) override;
    GFxFSCommandHandler* GetFSCommandHandler() const override { return m_fsHandler.Get(); }
    GFxMovieDef* GetMovieDef() const override;
    const GFxJournal& GetJournal() const override { return m_journal; }
    size_t GetUnknownCallCount() const override { return m_unknownCalls; }
    std::string GetFirstUnknownCall() const override { return m_firstUnknownCall; }

    // Runs the first frame of every clip (applies its keyframes, runs its actions); once, by
    // CreateInstance(true) or else by the first Advance.
    void InitFirstFrame();

    // Inspection, for tests and tools.
    const GFxDisplayList& GetLastDisplayList() const { return m_displayList; }
    const GFxClipInstance* FindClip(std::string_view path) const;
    // The path of the focused text field; empty when none.
    std::string GetFocusPath() const;
    size_t GetLiveClipCount() const;

private:
    // The running function's arguments ($1..$n) and where its answer goes.
    struct CallContext
    {
        const GFxValue* args = nullptr;
        uint32_t count = 0;
        GFxStoredValue* result = nullptr;
        bool returned = false;
    };

    // ---- The clip tree (gfxmovieviewimpl.cpp)
    int32_t FindClipIndex(std::string_view path) const;
    // The clip an action works on: the one at `target` ("/a/b"), or `owner` without one.
    int32_t ResolveTarget(std::string_view target, int32_t owner) const;
    int32_t MakeClip(const GFxClipNode* node, int32_t parent, std::string name);
    int32_t CopySubtree(int32_t source, int32_t parent, std::string name);
    void DestroySubtree(int32_t index);
    GFxMatrix WorldMatrix(int32_t index) const;
    bool IsShown(int32_t index) const;  // visible with every ancestor
    // The clip's content box and its children's, in the clip's own coordinates.
    bool LocalBounds(int32_t index, GFxRect* bounds) const;

    // ---- Timelines and actions (gfxmovieviewimpl.cpp)
    void StepTimelines();
    void GotoFrame(int32_t index, uint32_t frame, bool play, bool record);
    void ApplyKeyframes(GFxClipInstance& clip, bool jumped);
    void SetProperty(GFxClipInstance& clip, GFxClipProperty property, double value);
    void RunPendingActions();
    void RunActions(const std::vector<GFxAction>& actions, int32_t owner, CallContext* call);
    GFxStoredValue OperandValue(const GFxOperand& operand, const CallContext* call) const;
    void RaiseFSCommand(std::string_view command, std::string_view args);

    // ---- Root calls answered by the view itself (gfxnatives.cpp)
    // True when `method` is one of them (then `result` holds the answer).
    bool InvokeNative(std::string_view method, const GFxValue* args, uint32_t count,
                      GFxStoredValue* result);
    bool InvokeControl(std::string_view method, int32_t clip, const std::string& path,
                       const GFxValue* args, uint32_t count, GFxStoredValue* result);
    void SetReturnArray(std::vector<GFxStoredValue> values);
    void LoadPicture(GFxClipInstance& clip, std::string name);

    // ---- Pointer and keys (gfxpointer.cpp)
    GFxPoint ViewportToStage(GFxPoint point) const;
    int32_t HitClipAt(GFxPoint point) const;  // the topmost shown `hit` clip; -1 for none
    int32_t HitClipAt(int32_t index, GFxPoint point) const;
    bool ClipContains(int32_t index, GFxPoint point) const;
    void MoveHover(int32_t over);
    void OnPointerMove(GFxPoint point);
    void OnPointerDown(GFxPoint point);
    void OnPointerUp(GFxPoint point);
    void ControlPointer(int32_t index, GFxPoint point, bool press);
    void TypeCharacter(char32_t codePoint);
    void EraseCharacter();

    // ---- The display list (gfxdisplaybuilder.cpp)
    void BuildDisplayList();
    void AddClipToList(int32_t index, const GFxMatrix& parentMatrix, const GFxCxform& parentCxform);
    void AddBox(const GFxMatrix& matrix, const GFxRect& box, uint32_t colour,
                const GFxCxform& cxform, const GImageInfo* image);
    void AddText(const GFxClipInstance& clip, const GFxMatrix& matrix, const GFxCxform& cxform,
                 const std::u16string& text, uint32_t colour, GFxRect box);
    void AddControl(const GFxClipInstance& clip, const GFxMatrix& matrix, const GFxCxform& cxform);

    void AssertMainThread(const char* operation) const;

    GFxPtr<GFxMovieDefImpl> m_definition;
    const GFxMovieData& m_data;

    // The loader's states taken at creation.
    GFxPtr<GFxRenderConfig> m_renderConfig;
    GFxPtr<GFxImageLoader> m_imageLoader;
    GFxPtr<GFxFontMap> m_fontMap;
    GFxPtr<GFxGlyphSource> m_fallbackGlyphs;  // fixed-pitch, when the config has none
    GFxPtr<GFxFSCommandHandler> m_fsHandler;

    // Clips in making order; [0] is the root. Paths index the live ones.
    std::vector<GFxClipInstance> m_clips;
    std::map<std::string, int32_t, std::less<>> m_pathIndex;

    // Time and the actions waiting to run: (clip, frame actions).
    double m_pendingTime = 0.0;
    std::vector<std::pair<int32_t, const std::vector<GFxAction>*>> m_pendingActions;
    bool m_runningActions = false;
    bool m_started = false;   // the first frame has run
    int32_t m_callDepth = 0;  // Invokes under way on this view
    size_t m_actionsRun = 0;  // in the current call or step, against kMaxActionsPerRun

    GFxVariables m_variables;  // arrays apart ("_level0.g_ReturnValueArray")
    // Texts handed out by the last call stay valid until the next one.
    GFxStoredValue m_lastResult;

    // Pointer state (movie pixels).
    GFxPoint m_pointer{-1.0e6f, -1.0e6f};
    int32_t m_hover = -1;    // the `hit` clip the pointer is over
    int32_t m_pressed = -1;  // the clip the left button went down on
    bool m_pressedInside = false;
    int32_t m_focus = -1;  // the text field that takes characters

    GFxViewport m_viewport;
    float m_backgroundAlpha = 1.0f;
    GFxDisplayList m_displayList;
    mutable GFxJournal m_journal;  // variable reads are recorded too
    size_t m_unknownCalls = 0;     // invokes nobody answered
    std::string m_firstUnknownCall;
};
