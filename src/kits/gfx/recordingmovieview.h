#pragma once

// The test view: a GFxMovieView that plays nothing. It keeps every call in its journal,
// answers invokes from a table the test fills, keeps the variables set on it, and raises
// FSCommands by name into the installed handler, so that movies, widgets, forms and
// bindings are tested without descriptions or pictures.
//
// Answers follow the calling convention of the movies: an answer is one value returned as
// the call's result, or an array: the call then returns the boolean true and the values are
// served from "_level0.g_ReturnValueArray". An answer keyed by a first argument (a clip path)
// wins over one for the method alone. A method without an answer succeeds with undefined,
// unless it is marked missing (Invoke then fails, as for a function the movie lacks).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxvariables.h"

class RecordingMovieView : public GFxMovieView
{
public:
    // A view of `definition` (a reference is kept; null for none).
    explicit RecordingMovieView(GFxMovieDef* definition = nullptr);

    // ---- The answer table
    void SetAnswer(const std::string& method, const GFxStoredValue& result);
    void SetAnswer(const std::string& method, const GFxStoredValue& firstArg,
                   const GFxStoredValue& result);
    void SetArrayAnswer(const std::string& method, std::vector<GFxStoredValue> values);
    void SetArrayAnswer(const std::string& method, const GFxStoredValue& firstArg,
                        std::vector<GFxStoredValue> values);
    // Invoke of `method` fails from now on (no answer is given).
    void SetMissing(const std::string& method);
    void ClearAnswers();

    // ---- Variables (also what SetVariable stored)
    void SetVariableArray(const std::string& path, std::vector<GFxStoredValue> values);
    const GFxStoredValue* FindVariable(const std::string& path) const;

    // ---- FSCommands out of the movie
    // Journals the command and calls the installed handler at once, the arguments cut at the
    // FSCommand limit. Does nothing more without a handler.
    void RaiseFSCommand(const char* command, const char* args);
    // Raises the command during the next Advance, as a playing movie would.
    void QueueFSCommand(std::string command, std::string args);

    // ---- What the test reads back
    GFxJournal& Journal() { return m_journal; }
    size_t InvokeCount(const char* method) const;
    // The arguments of the newest invoke of `method`; null when there was none.
    const std::vector<GFxStoredValue>* LastInvokeArgs(const char* method) const;
    float GetBackgroundAlpha() const { return m_backgroundAlpha; }
    float GetTimeAdvanced() const { return m_timeAdvanced; }

    // ---- GFxMovieView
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
    void GetViewport(GFxViewport* viewport) const override;
    void SetViewport(const GFxViewport& viewport) override;
    void SetBackgroundAlpha(float alpha) override;
    void SetFSCommandHandler(GFxFSCommandHandler* handler) override;
    GFxFSCommandHandler* GetFSCommandHandler() const override { return m_handler.Get(); }
    GFxMovieDef* GetMovieDef() const override { return m_definition.Get(); }
    const GFxJournal& GetJournal() const override { return m_journal; }

private:
    struct Answer
    {
        bool missing = false;
        bool isArray = false;
        GFxStoredValue result;
        std::vector<GFxStoredValue> values;
    };
    const Answer* FindAnswer(const std::string& method, const GFxValue* args, uint32_t count) const;

    GFxPtr<GFxMovieDef> m_definition;
    GFxPtr<GFxFSCommandHandler> m_handler;
    mutable GFxJournal m_journal;  // variable reads are journalled too

    // Answers for the method alone, and keyed by (method, first argument).
    std::map<std::string, Answer> m_answers;
    std::vector<std::pair<std::pair<std::string, GFxStoredValue>, Answer>> m_keyedAnswers;
    GFxStoredValue m_lastResult;  // keeps the text of the last result alive

    GFxVariables m_variables;

    std::vector<std::pair<std::string, std::string>> m_queuedCommands;
    GFxViewport m_viewport;
    float m_backgroundAlpha = 1.0f;
    float m_timeAdvanced = 0.0f;
};

// A definition for recording views: a stage of the given size and rate, and the views made
// from it. `onCreate`, when set, prepares each new view (answers, variables) before it is
// handed out.
class RecordingMovieDef : public GFxMovieDef
{
public:
    RecordingMovieDef(std::string url, float width, float height, float frameRate = 30.0f,
                      uint32_t clipCount = 1);

    float GetWidth() const override { return m_width; }
    float GetHeight() const override { return m_height; }
    float GetFrameRate() const override { return m_frameRate; }
    uint32_t GetClipCount() const override { return m_clipCount; }
    const char* GetFileURL() const override { return m_url.c_str(); }
    GFxMovieView* CreateInstance(bool initFirstFrame = true) override;

    void SetOnCreate(std::function<void(RecordingMovieView&)> onCreate);
    uint32_t GetInstanceCount() const { return m_instanceCount; }

private:
    std::string m_url;
    float m_width;
    float m_height;
    float m_frameRate;
    uint32_t m_clipCount;
    std::function<void(RecordingMovieView&)> m_onCreate;
    uint32_t m_instanceCount = 0;
};
