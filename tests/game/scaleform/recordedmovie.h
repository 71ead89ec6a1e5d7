#pragma once

// A movie on a recording view of a 400 x 300 stage, for the tests of the calls and widgets:
// what was invoked is read back from the view's journal.

#include <cstddef>
#include <string>
#include <vector>

#include "game/scaleform/sfmovie.h"
#include "kits/gfx/recordingmovieview.h"

namespace sftest
{
struct RecordedMovie
{
    explicit RecordedMovie(float width = 400.0f, float height = 300.0f)
        : definition(GFxNew<RecordingMovieDef>("test.uid", width, height)),
          view(definition->CreateInstance(true)),
          movie(view.Get(), "test")
    {
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    size_t Invokes() const { return Recording().GetJournal().Count(GFxJournalKind::Invoke); }
    size_t Invokes(const char* method) const { return Recording().InvokeCount(method); }
    // The arguments of the newest call of `method`; empty when there was none.
    std::vector<GFxStoredValue> Args(const char* method) const
    {
        const std::vector<GFxStoredValue>* args = Recording().LastInvokeArgs(method);
        return args != nullptr ? *args : std::vector<GFxStoredValue>{};
    }
    // Every "Receive_SetVisible" sent, in order, as "path=0/1".
    std::vector<std::string> VisibilityCalls() const
    {
        std::vector<std::string> calls;
        Recording().GetJournal().ForEach(
            [&calls](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetVisible" &&
                    entry.args.size() == 2)
                {
                    calls.push_back(entry.args[0].GetString() + "=" +
                                    (entry.args[1].GetBool() ? "1" : "0"));
                }
            });
        return calls;
    }
    void ClearJournal() { Recording().Journal().Clear(); }

    GFxPtr<RecordingMovieDef> definition;
    GFxPtr<GFxMovieView> view;
    SFMovie movie;
};

inline GFxStoredValue S(const char* text)
{
    return GFxStoredValue::String(text);
}
inline GFxStoredValue W(const char16_t* text)
{
    return GFxStoredValue::StringW(text);
}
inline GFxStoredValue N(double number)
{
    return GFxStoredValue::Number(number);
}
inline GFxStoredValue B(bool value)
{
    return GFxStoredValue::Bool(value);
}
}  // namespace sftest
