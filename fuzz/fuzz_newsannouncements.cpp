// Fuzz target: the news screen's local files over arbitrary bytes, through the readers the
// screen loads them with. The announcements reader either refuses the text, leaving the list
// and the version as they were, or gives at most the entry limit, each picture name within
// its bound. The update-notes reader takes the bytes as a notes file: without the byte-order
// mark it gives nothing, otherwise at most the file limit; its lines, split into pages, keep
// every page within ten lines and every line within its length, and the pages end with a NUL.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/newspanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

void FuzzAnnouncements(std::string_view text)
{
    std::vector<NewsPanel::LocalAnnouncement> read(1);
    read[0].imageFilename = "kept";
    int32_t version = 7;
    if (!NewsPanel::ReadLocalAnnouncements(text, "=News.lua", read, &version))
    {
        Check(read.size() == 1 && read[0].imageFilename == "kept" && version == 7);
        return;
    }
    Check(read.size() <= NewsPanel::kMaxAnnouncements);
    for (const NewsPanel::LocalAnnouncement& entry : read)
    {
        Check(entry.imageFilename.size() <= NewsPanel::kMaxImageNameBytes);
    }
}

void FuzzUpdateNotes(std::string_view bytes)
{
    std::u16string notes = u"kept";
    const bool marked = NewsPanel::DecodeUpdateNotes(bytes, notes);
    Check(marked == (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
                     static_cast<uint8_t>(bytes[1]) == 0xFE));
    Check(marked || notes.empty());
    Check(2 * notes.size() + 2 <= NewsPanel::kMaxUpdatesFileBytes || notes.empty());

    // Twice, as the screen appends the online notes and the local ones with one counter.
    std::vector<char16_t> lines;
    int32_t pageLines = 0;
    NewsPanel::AppendTextAsLines(notes, pageLines, lines);
    NewsPanel::AppendTextAsLines(notes, pageLines, lines);
    Check(pageLines >= 0 && pageLines < NewsPanel::kLinesPerPage);
    if (pageLines != 0)
    {
        lines.push_back(0);
    }
    Check(lines.empty() || lines.back() == 0);
    // A lone LF inside a line is kept, so only bounds hold: no piece between line ends is
    // longer than a line, no page longer than ten full lines, and none is empty.
    constexpr size_t kMaxPage = NewsPanel::kLinesPerPage * (NewsPanel::kMaxLineLength + 1);
    size_t length = 0;
    size_t page = 0;
    for (const char16_t unit : lines)
    {
        if (unit == 0)
        {
            Check(page > 0 && page <= kMaxPage);
            page = 0;
            length = 0;
            continue;
        }
        ++page;
        length = unit == u'\n' ? 0 : length + 1;
        Check(length <= NewsPanel::kMaxLineLength);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FuzzAnnouncements(bytes);
    FuzzUpdateNotes(bytes);
    return 0;
}
