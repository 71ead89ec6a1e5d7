#pragma once

// The one UI kit loader through which every movie, font and picture of the game is read. It
// plugs the game's services into the kit: files through the file system (aliases and
// archives), movie definitions and pictures shared by name in the resource warehouse, DDS and
// PNG pictures, localised texts and the font mapping of the current language.
//
// Movies are our UI descriptions: the movie "ui\movies\x" is the file "DATA:ui\movies\x.uid"
// (where the kit's own movies had the extension ".gfx"). Pictures are asked for by name: a
// name without alias lies under "DATA:UI/Textures/ordovars/".
//
// Created and destroyed on the main thread (the "UI System" start-up step); definitions and
// pictures may be loaded on any thread (the warehouse serialises the loads).

#include <cstddef>
#include <string>

#include "kits/gfx/gfx.h"

class GImageNamedResource;

class SFMovieLoader
{
public:
    // Limits of the paths made from names; longer paths are refused (never cut).
    static constexpr size_t kMaxImagePathLength = 259;
    static constexpr size_t kMaxMoviePathLength = 255;
    static constexpr const char* kDefaultImageFolder = "DATA:UI/Textures/ordovars/";
    // CreateImageResource's pictures: 64 x 64 ARGB pixels.
    static constexpr int kResourceImageSide = 64;
    static constexpr int kResourceImageBytes = kResourceImageSide * kResourceImageSide * 4;

    // Life
    // Creates the loader with its states and loads the font mapping of `language`; false
    // (nothing changed) when a loader exists. `parser` reads description files into
    // definitions; without it the description reader with the runtime's definitions is used.
    static bool Create(const char* language, GFxMovieParser parser = {});
    static void Destroy();
    // Null before Create and after Destroy.
    static GFxLoader* GetLoader();

    // Movies: the shared definition of the movie (one reference for the caller), or null
    // with the content message "Content Missing!".
    static GFxMovieDef* CreateMovieDef(const char* name);

    // Pictures
    // A new picture info on the named picture (one reference for the caller); null, with a
    // content message, for a name that is refused or a picture without data. A picture that
    // does not load shows as the default magenta picture.
    static GImageInfo* LoadImage(const char* name);
    // Loads the picture into the warehouse and keeps nothing.
    static void PrecacheImage(const char* name);
    // Precaches every picture the table "Images" of "DATA:" + movieName + ".lua" lists.
    static void PrecacheMovieTextures(const char* movieName);
    // A new 64 x 64 ARGB picture resource named `name` (owned by the caller, for example to
    // be added to the warehouse) whose first `count` bytes come from `bytes`, the rest zero;
    // null without bytes or for a count below 0 or above kResourceImageBytes.
    static GImageNamedResource* CreateImageResource(const char* name, const void* bytes, int count);
    // Gives the resource `image` in place of its picture.
    static void SetResourceImage(GImage* image, GImageNamedResource* resource);

    // The warehouse path of a picture name: names without alias go under
    // kDefaultImageFolder. False for an empty name, a ".." part, an absolute path, a drive or
    // an alias that is not mounted, a control character or a path beyond
    // kMaxImagePathLength.
    static bool MakeImagePath(const char* name, std::string& path);

    // The font mapping of a language: "GameAssets/Locale/<language>/font_mapping.ini" below
    // the working folder. Replaces the loader's font library and map; false when the file is
    // missing, unreadable or maps nothing (each with its content message).
    static bool LoadFontMapping(const char* language);
    static std::string GetFontMappingPath(const char* language);
};
