// Fuzz target: the front end's own data files over arbitrary text. Every reader the table
// below lists is given the whole input; each must either refuse it, leaving what it fills
// as it was, or give a result within its limits.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzzcheck.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

// The credits file: items of the three kinds, texts and paths within their cuts, pictures
// only from the UI folders.
void FuzzCredits(std::string_view text)
{
    CreditsFile file;
    file.items.push_back({CreditItem::Kind_Text, u"kept", {}});
    if (!ReadCreditsText(text, "fuzz", file))
    {
        Check(file.items.size() == 1 && file.items[0].text == u"kept");
        Check(file.moviePath == CreditsFile::kDefaultMovie);
        return;
    }
    Check(file.moviePath.size() <= CreditsFile::kMaxPathBytes);
    Check(file.musicPath.size() <= CreditsFile::kMaxPathBytes);
    Check(file.hasLegalText || file.legalText.empty());
    Check(file.items.size() <= CreditsFile::kMaxEntries * (CreditsFile::kMaxLinesPerEntry + 2));
    for (const CreditItem& item : file.items)
    {
        Check(item.kind >= CreditItem::Kind_Title && item.kind <= CreditItem::Kind_Image);
        Check(item.text.size() <= CreditsFile::kMaxTextUnits);
        Check(item.kind != CreditItem::Kind_Image || IsCreditsImagePathAllowed(item.imagePath));
    }
}

// One entry per reader of the front end's files. The licence agreement's text reader joins
// this table beside the credits.
using Reader = void (*)(std::string_view text);
constexpr Reader kReaders[] = {
    &FuzzCredits,
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (Reader reader : kReaders)
    {
        reader(text);
    }
    return 0;
}
