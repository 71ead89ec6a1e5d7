#pragma once

// Reading UI descriptions (.uid files) into movie definitions. A description is Lua text run
// in Data mode (no libraries, instruction and memory limits) whose globals `stage`, `clips`,
// `names` and `functions` are then converted and checked against the bounds of
// GFxMovieData. docs/formats/ui-description.md describes the format.
//
// A failure gives one line naming the file, the place and the field, for example
// "UI -- test_card.uid: /ok_btn: frame 1200 beyond 1000", and leaves `out` untouched. The
// result depends only on the text: clips are read in list order, tables keyed by name are
// sorted by key, and of several faults the first in that order is reported.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"

// `name` is the file name the messages give (and the definition's name).
bool LoadUIDescription(std::string_view text, std::string_view name, GFxMovieData& out,
                       std::string& error);

// The same from a file: an aliased path ("DATA:ui/movies/test_card.uid") or a disk path. The
// messages name the file by its last path component.
bool LoadUIDescriptionFile(const std::string& path, GFxMovieData& out, std::string& error);

// Makes the definition of a converted description (one reference for the caller); the
// runtime provides it. `url` is the path the loader opened.
using GFxMovieDataDefMaker =
    std::function<GFxMovieDef*(std::shared_ptr<const GFxMovieData> data, const char* url)>;

// The loader's description reader (GFxLoader::SetMovieParser): reads and converts the bytes
// the loader read, naming the file by the last component of its url, and hands the result to
// `makeDefinition`.
GFxMovieParser MakeUIDescriptionParser(GFxMovieDataDefMaker makeDefinition);
