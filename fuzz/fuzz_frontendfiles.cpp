// Fuzz target: the front end's own data files over arbitrary text. Every reader the table
// below lists is given the whole input; each must either refuse it, leaving what it fills
// as it was, or give a result within its limits.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzzcheck.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"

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

// The licence agreement's text: a marked, bounded text without NUL or CR LF, or nothing.
void FuzzLicenceText(std::string_view bytes)
{
    std::u16string text = u"kept";
    const bool read = ReadLicenceText(bytes, text);
    Check(read || text.empty());
    Check(text.size() <= kMaxLicenceTextBytes / 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        Check(text[i] != 0);
        Check(i == 0 || text[i] != u'\n' || text[i - 1] != u'\r');
    }
}

// The licence agreement's version file: refused and unchanged, or a version in range when
// the agreement is in use.
void FuzzLicenceVersion(std::string_view text)
{
    LicenceVersionFile file{true, 123};
    if (!ReadLicenceVersionText(text, "fuzz", file))
    {
        Check(file.use && file.version == 123);
        return;
    }
    Check(!file.use || (file.version >= 0 && file.version <= kMaxLicenceVersion));
}

// One entry per reader of the front end's files.
using Reader = void (*)(std::string_view text);
constexpr Reader kReaders[] = {
    &FuzzCredits,
    &FuzzLicenceText,
    &FuzzLicenceVersion,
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
