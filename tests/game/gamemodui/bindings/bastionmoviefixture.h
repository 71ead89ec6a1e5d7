#pragma once

// The survival bindings' tests: their panel over a recording view in the running movie manager
// (which owns it), paths of indexed clips and the labels and frames sent to a clip.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace bastionmovietest
{
// The head, the index (two digits when `width` is 2) and the tail.
inline std::string Indexed(const char* head, int32_t index, const char* tail = "", int width = 1)
{
    const std::string digits = std::to_string(index);
    return head + std::string(digits.size() < static_cast<size_t>(width) ? 1 : 0, '0') + digits +
           tail;
}

// Adds the panel to the running movie manager in its layer; the manager owns it.
template <class Panel>
Panel* AddPanel(GFxMovieView* view)
{
    auto* panel = new Panel(view);
    SFMovieManager::Instance()->AddMovie(panel, Panel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    return panel;
}

// The labels (texts) or frames (numbers) sent to a clip through "Receive_SetFrame", oldest
// first, as "label" or "#frame", each with "!" when it plays.
inline std::vector<std::string> Frames(const GFxMovieView& view, std::string_view clip)
{
    std::vector<std::string> frames;
    view.GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind != GFxJournalKind::Invoke || entry.name != "Receive_SetFrame" ||
                entry.args.size() < 3 || entry.args[0].GetType() != GFxValue::String ||
                entry.args[0].GetString() != clip)
            {
                return;
            }
            std::string frame =
                entry.args[1].GetType() == GFxValue::String
                    ? entry.args[1].GetString()
                    : "#" + std::to_string(static_cast<int>(entry.args[1].GetNumber()));
            if (entry.args[2].GetBool())
            {
                frame += "!";
            }
            frames.push_back(frame);
        });
    return frames;
}
}  // namespace bastionmovietest
