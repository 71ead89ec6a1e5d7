/*
 * Answers a movie's calls from tables instead of playing anything, and writes invokes, variable
 * access, time steps, events and draws to a journal. Invoke journals the call, looks up an answer
 * through FindAnswer and puts the values of an array answer among the same variables that
 * GetVariableArray reads. FSCommands reach the handler through RaiseFSCommand, either at once or
 * from Advance, which empties the queue. RecordingMovieDef makes the views and runs a setup
 * callback on each before returning it.
 */
#include "kits/gfx/recordingmovieview.h"

#include <cmath>

RecordingMovieView::RecordingMovieView(GFxMovieDef* definition)
    : m_definition(GFxPtr<GFxMovieDef>::Share(definition))
{
    if (definition != nullptr)
    {
        // The viewport starts at the stage's size with fractions dropped: a width of 640.5 becomes
        // 640. Without a definition it keeps the defaults of GFxViewport.
        m_viewport.width = static_cast<int32_t>(definition->GetWidth());
        m_viewport.height = static_cast<int32_t>(definition->GetHeight());
    }
}

// ---- The answer table

void RecordingMovieView::SetAnswer(const std::string& method, const GFxStoredValue& result)
{
    Answer& answer = m_answers[method];
    // Starting from a fresh Answer clears an earlier missing mark or array, so the newest setting
    // for the method alone replaces the one before it completely.
    answer = Answer{};
    answer.result = result;
}

void RecordingMovieView::SetAnswer(const std::string& method, const GFxStoredValue& firstArg,
                                   const GFxStoredValue& result)
{
    Answer answer;
    answer.result = result;
    // The keys are searched one by one because this needs only equality of GFxStoredValue, not an
    // order. A match is replaced in place, so setting the same pair again adds no second entry.
    for (auto& keyed : m_keyedAnswers)
    {
        if (keyed.first.first == method && keyed.first.second == firstArg)
        {
            keyed.second = std::move(answer);
            return;
        }
    }
    m_keyedAnswers.push_back({{method, firstArg}, std::move(answer)});
}

void RecordingMovieView::SetArrayAnswer(const std::string& method,
                                        std::vector<GFxStoredValue> values)
{
    Answer& answer = m_answers[method];
    answer = Answer{};
    answer.isArray = true;
    answer.result = GFxStoredValue::Bool(true);
    answer.values = std::move(values);
}

void RecordingMovieView::SetArrayAnswer(const std::string& method, const GFxStoredValue& firstArg,
                                        std::vector<GFxStoredValue> values)
{
    // This makes or resets the entry first, so the search below has one to turn into an array
    // answer.
    SetAnswer(method, firstArg, GFxStoredValue::Bool(true));
    for (auto& keyed : m_keyedAnswers)
    {
        if (keyed.first.first == method && keyed.first.second == firstArg)
        {
            keyed.second.isArray = true;
            keyed.second.values = std::move(values);
            return;
        }
    }
}

// Keyed answers stay, and FindAnswer looks at them first, so an invoke whose first argument has
// its own answer still gets it.
void RecordingMovieView::SetMissing(const std::string& method)
{
    Answer& answer = m_answers[method];
    answer = Answer{};
    answer.missing = true;
}

// An array that an earlier Invoke has served stays among the variables.
void RecordingMovieView::ClearAnswers()
{
    m_answers.clear();
    m_keyedAnswers.clear();
}

// The pointer leads into the answer tables, so it must be used before an answer is set or cleared.
const RecordingMovieView::Answer* RecordingMovieView::FindAnswer(const std::string& method,
                                                                 const GFxValue* args,
                                                                 uint32_t count) const
{
    if (args != nullptr && count > 0)
    {
        const GFxStoredValue first(args[0]);
        for (const auto& keyed : m_keyedAnswers)
        {
            if (keyed.first.first == method && keyed.first.second == first)
            {
                return &keyed.second;
            }
        }
    }
    const auto found = m_answers.find(method);
    return found != m_answers.end() ? &found->second : nullptr;
}

// ---- Variables

void RecordingMovieView::SetVariableArray(const std::string& path,
                                          std::vector<GFxStoredValue> values)
{
    m_variables.SetArray(path, std::move(values));
}

const GFxStoredValue* RecordingMovieView::FindVariable(const std::string& path) const
{
    return m_variables.Find(path);
}

// ---- FSCommands

void RecordingMovieView::RaiseFSCommand(const char* command, const char* args)
{
    const char* name = command != nullptr ? command : "";
    const std::string cut(GFxCutFSCommandArgs(args != nullptr ? args : ""));
    // Journalled before the handler runs, so commands that the handler raises in turn stand after
    // the one that caused them.
    m_journal.RecordFSCommand(name, cut.c_str());
    // The handler may drop the last other reference to this view (a movie deleting itself).
    GFxPtr<GFxMovieView> keepAlive = GFxPtr<GFxMovieView>::Share(this);
    // A reference of its own keeps the handler alive through the callback even if the callback
    // installs another one or none.
    GFxPtr<GFxFSCommandHandler> handler = m_handler;
    if (handler)
    {
        handler->Callback(this, name, cut.c_str());
    }
}

void RecordingMovieView::QueueFSCommand(std::string command, std::string args)
{
    m_queuedCommands.emplace_back(std::move(command), std::move(args));
}

// ---- Reading back

size_t RecordingMovieView::InvokeCount(const char* method) const
{
    return m_journal.Count(GFxJournalKind::Invoke, method);
}

const std::vector<GFxStoredValue>* RecordingMovieView::LastInvokeArgs(const char* method) const
{
    const GFxJournalEntry* entry = m_journal.Last(GFxJournalKind::Invoke, method);
    return entry != nullptr ? &entry->args : nullptr;
}

// ---- GFxMovieView

bool RecordingMovieView::Invoke(const char* method, GFxValue* result, const GFxValue* args,
                                uint32_t count)
{
    const std::string name = method != nullptr ? method : "";
    // With null `args` the count is taken as 0, here and in the lookup, so nothing is read through
    // the pointer.
    m_journal.RecordInvoke(name.c_str(), args, args != nullptr ? count : 0);
    // Cleared before the lookup, so a method that is missing or has no answer leaves undefined
    // here and not the caller's old value.
    if (result != nullptr)
    {
        *result = GFxValue{};
    }
    const Answer* answer = FindAnswer(name, args, args != nullptr ? count : 0);
    if (answer == nullptr)
    {
        return true;  // a function that answers nothing
    }
    if (answer->missing)
    {
        return false;
    }
    if (answer->isArray)
    {
        // The values are copied, so the same answer can be served again; SetArray keeps at most
        // kMaxArrayLength of them. Other answers leave the array of an earlier call in place.
        m_variables.SetArray(kGFxReturnValueArray, answer->values);
    }
    // The value handed out is a view of m_lastResult, not of the table, so it survives
    // ClearAnswers and lasts until the next Invoke that finds an answer.
    m_lastResult = answer->result;
    if (result != nullptr)
    {
        *result = m_lastResult.View();
    }
    return true;
}

// The read is journalled whether or not the variable exists, and a null path counts as the empty
// one.
bool RecordingMovieView::GetVariable(GFxValue* value, const char* path) const
{
    const std::string name = path != nullptr ? path : "";
    m_journal.RecordGetVariable(name.c_str());
    return m_variables.Get(value, name);
}

bool RecordingMovieView::GetVariableArray(const char* path, uint32_t index, GFxValue* values,
                                          uint32_t count) const
{
    const std::string name = path != nullptr ? path : "";
    m_journal.RecordGetVariable(name.c_str());
    return m_variables.GetArray(name, index, values, count);
}

bool RecordingMovieView::GetVariableArray(const char* path, uint32_t index, float* values,
                                          uint32_t count) const
{
    const std::string name = path != nullptr ? path : "";
    m_journal.RecordGetVariable(name.c_str());
    return m_variables.GetArray(name, index, values, count);
}

bool RecordingMovieView::SetVariable(const char* path, const GFxValue& value)
{
    const std::string name = path != nullptr ? path : "";
    // Journalled before the store, so an assignment that Set refuses, such as one to an empty
    // path, is on record too.
    m_journal.RecordSetVariable(name.c_str(), value);
    return m_variables.Set(name, value);
}

void RecordingMovieView::Advance(float dt, int32_t frameCatchUpCount)
{
    m_journal.RecordAdvance(dt, frameCatchUpCount);
    // A NaN, infinite, zero or negative step is journalled but not added; a single NaN would spoil
    // the sum for good.
    if (std::isfinite(dt) && dt > 0.0f)
    {
        m_timeAdvanced += dt;
    }
    // Commands raised by a handler during this advance wait for the next one.
    std::vector<std::pair<std::string, std::string>> commands;
    // The swap leaves the member queue empty while the local one is walked. With A and B queued
    // and A's handler queueing C, this call raises A and B, and C stays for the next.
    commands.swap(m_queuedCommands);
    for (const auto& command : commands)
    {
        RaiseFSCommand(command.first.c_str(), command.second.c_str());
    }
}

int32_t RecordingMovieView::HandleEvent(const GFxEvent& event)
{
    m_journal.RecordEvent(event);
    return 0;
}

void RecordingMovieView::Display()
{
    m_journal.RecordDisplay();
}

void RecordingMovieView::GetViewport(GFxViewport* viewport) const
{
    if (viewport != nullptr)
    {
        *viewport = m_viewport;
    }
}

// Not journalled, and neither is the background alpha; both are read back through their getters.
void RecordingMovieView::SetViewport(const GFxViewport& viewport)
{
    m_viewport = viewport;
}

void RecordingMovieView::SetBackgroundAlpha(float alpha)
{
    m_backgroundAlpha = alpha;
}

void RecordingMovieView::SetFSCommandHandler(GFxFSCommandHandler* handler)
{
    m_handler = GFxPtr<GFxFSCommandHandler>::Share(handler);
}

// ---- RecordingMovieDef

RecordingMovieDef::RecordingMovieDef(std::string url, float width, float height, float frameRate,
                                     uint32_t clipCount)
    : m_url(std::move(url)),
      m_width(width),
      m_height(height),
      m_frameRate(frameRate),
      m_clipCount(clipCount)
{
}

// The view holds a reference to this definition and so keeps it alive. The count goes up before
// the callback, which therefore sees 1 for the first view. The first-frame flag has no effect
// here.
GFxMovieView* RecordingMovieDef::CreateInstance(bool /*initFirstFrame*/)
{
    RecordingMovieView* view = GFxNew<RecordingMovieView>(this);
    ++m_instanceCount;
    if (m_onCreate)
    {
        m_onCreate(*view);
    }
    return view;
}

// Applies to views made from now on; an empty function turns the setup off.
void RecordingMovieDef::SetOnCreate(std::function<void(RecordingMovieView&)> onCreate)
{
    m_onCreate = std::move(onCreate);
}
