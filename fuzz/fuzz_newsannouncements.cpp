// Fuzz target: the news screen's announcements file over arbitrary text, through the reader
// the screen loads it with. The reader either refuses the text, leaving the list as it was,
// or gives at most the entry limit, each picture name within its bound. The text also goes
// through the piece splitter, whose pieces must all end with a zero and stay within their
// length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/utf.h"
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
    if (!NewsPanel::ReadLocalAnnouncements(text, "=News.lua", read))
    {
        Check(read.size() == 1 && read[0].imageFilename == "kept");
        return;
    }
    Check(read.size() <= NewsPanel::kMaxAnnouncements);
    for (const NewsPanel::LocalAnnouncement& entry : read)
    {
        Check(entry.imageFilename.size() <= NewsPanel::kMaxImageNameBytes);
    }
}

void FuzzPieces(std::string_view text)
{
    std::vector<char16_t> buffer;
    NewsPanel::AppendPieces(base::Utf8ToUtf16(text), buffer);
    Check(buffer.empty() || buffer.back() == 0);
    size_t length = 0;
    for (const char16_t unit : buffer)
    {
        length = unit == 0 ? 0 : length + 1;
        Check(length <= NewsPanel::kMaxPieceLength);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzAnnouncements(text);
    FuzzPieces(text);
    return 0;
}
