// Fuzz target: font definition files through the font database and the FreeType factory.
// Any text must load as a font or be refused with a message, never crash; a font that loads
// must lay text out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzzinputfile.h"
#include "shared/font/fontdb.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("font", ".fnt");
    const std::string& path = input.Write(data, size);
    if (FontDB::Create())
    {
        FontDB::Instance()->RegisterTypefaceFactory(
            std::make_unique<FontTypefaceFactoryFreeType>());
    }
    FontDB& fonts = *FontDB::Instance();
    if (fonts.LoadFontDefinition(path.c_str()))
    {
        FontTextFormat format;
        format.SetFontName(fonts.GetDefaultFontName().c_str());
        format.position = format.layout = {0.0f, 1.0f, 0.0f, 1.0f};
        format.wrapMode = FontTextFormat::kWrapLayout;
        (void)fonts.MeasureText(u"Ag\t\u4E00?\n", format);
    }
    // Each input starts from an empty database.
    FontDB::Destroy();
    std::remove(path.c_str());
    return 0;
}
