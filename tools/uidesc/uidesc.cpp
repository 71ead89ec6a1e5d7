// uidesc: makes a stand-in UI description from a panel manifest, and small icons.
//
//   uidesc <manifest.lua> <out.uid>       writes the description (checked by reading it back)
//   uidesc icons <folder> [name=L:RRGGBB]...
//                                         writes <folder>/<name>.png, the default icons when
//                                         none are given
//
// Exit code 0 on success, 1 on a failure (said on standard error), 2 on wrong arguments.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/prismel/pngfile.h"
#include "iconpainter.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "panelmanifest.h"

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: uidesc <manifest.lua> <out.uid>\n"
                 "       uidesc icons <folder> [name=L:RRGGBB]...\n");
    return 2;
}

// Every entry is parsed before the folder is made or a picture painted, so one malformed entry
// ends the run with nothing written. A failed write later on stops the loop but leaves the icons
// already written in place.
int WriteIcons(const std::string& folder, const std::vector<std::string>& entries)
{
    std::vector<IconEntry> icons;
    for (const std::string& text : entries)
    {
        IconEntry entry;
        if (!ParseIconEntry(text, entry))
        {
            std::fprintf(stderr, "uidesc: '%s' is not name=L:RRGGBB\n", text.c_str());
            return 1;
        }
        icons.push_back(entry);
    }
    if (icons.empty())
    {
        icons = DefaultIcons();
    }
    // The result is dropped on purpose: if the folder could not be made, the first WritePNG below
    // fails and reports the path.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const IconEntry& icon : icons)
    {
        const std::string path = folder + "/" + icon.name + ".png";
        const std::vector<uint32_t> pixels = PaintIcon(icon.letter, icon.colour);
        if (!pm::WritePNG(path, pixels.data(), kIconSide, kIconSide))
        {
            std::fprintf(stderr, "uidesc: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("uidesc: %s\n", path.c_str());
    }
    return 0;
}

// Builds the text in memory, loads it back, and only then touches the disk, so a manifest that
// fails either step leaves an existing output file as it was.
int WriteDescription(const char* manifestPath, const std::string& outPath)
{
    PanelManifest manifest;
    std::string error;
    if (!ReadPanelManifestFile(manifestPath, manifest, error))
    {
        // No "uidesc:" prefix here, as the reader's message already says what failed and where.
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // With a null predicate no call counts as native, so each call in the manifest gets a declared
    // function.
    const std::string text = WriteUIDescription(manifest, nullptr);
    const std::string fileName = std::filesystem::path(outPath).filename().string();
    GFxMovieData check;
    if (!LoadUIDescription(text, fileName, check, error))
    {
        std::fprintf(stderr, "uidesc: the description made does not read back: %s\n",
                     error.c_str());
        return 1;
    }
    // The temporary file sits beside the target, "a/b.uid.tmp" for "a/b.uid", so the rename stays
    // within one folder.
    const std::string temporary = outPath + ".tmp";
    {
        // Binary mode keeps line ends untranslated, so the file holds the same bytes that were
        // checked. The inner block closes the stream before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.good())
        {
            std::fprintf(stderr, "uidesc: cannot write %s\n", outPath.c_str());
            return 1;
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, outPath, code);
    if (code)
    {
        std::fprintf(stderr, "uidesc: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("uidesc: %s (%zu clips)\n", outPath.c_str(), check.clips.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // "uidesc icons out" has three arguments as well, so this test must come before the manifest
    // form.
    if (argc >= 3 && std::string(argv[1]) == "icons")
    {
        return WriteIcons(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    if (argc != 3)
    {
        return Usage();
    }
    return WriteDescription(argv[1], argv[2]);
}
