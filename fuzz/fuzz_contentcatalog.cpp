// Fuzz target: the content catalog reader and its signature check, then the control file
// reader. The input is a catalog text, a zero byte and the bytes of "content.bin"; the catalog
// is checked against the build's key (the sample key, so the seed signed with it passes) with
// "content.bin" as its only readable member. A catalog that passes must have listed
// "content.bin" with exactly these bytes; the control file reader must then neither crash nor
// accept more than its cap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/gamemod/contentmanagement/contentmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view catalog = input.substr(0, split);
    const std::string control(split == std::string_view::npos ? std::string_view()
                                                              : input.substr(split + 1));
    bool controlRead = false;
    const bool verified =
        ContentManager::VerifyCatalogText(catalog, ContentManager::BuildPublicKey(),
                                          [&](const std::string& name, std::string& out)
                                          {
                                              if (name != ContentManager::kControlFile)
                                              {
                                                  return false;
                                              }
                                              out = control;
                                              controlRead = true;
                                              return true;
                                          });
    if (verified && !controlRead)
    {
        std::abort();
    }
    ContentManager content;
    const bool loaded = content.ReadControlText(control);
    if (loaded && control.size() > ContentManager::kMaxControlFileSize)
    {
        std::abort();
    }
    uint32_t seconds = 0;
    ContentManager::ParseRestBonusDate(control, seconds);
    return 0;
}
