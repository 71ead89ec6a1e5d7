-- The credits that roll from the main menu's credits button (format:
-- docs/formats/credits.md). The intro clip plays first in the full-screen display, then the
-- music starts and the list below scrolls by.
Presentation = {
    movie_filepath = "movies:credits_intro.lua",
    music_filepath = "streamed_music\\credits_music",
    legal_text = 7300003,
}

Credits = {
    {
        Title = "Ashfall II",
        Data = { "A real-time tactics game built by its own team" },
    },
    {
        Title = "Programming",
        Data = { "The AFL2 developers" },
    },
    {
        Title = "Engine and tools",
        Data = {
            "Simulation, renderer and interface written here",
            "Movies, pictures and UI descriptions made by our own tools",
        },
    },
    {
        Title = "Built with",
        Data = {
            "GCC and Clang, CMake and Ninja",
            "Lua 5.1, OpenAL Soft, FFmpeg, FreeType, libpng, Mesa",
            "GoogleTest and Google Benchmark",
        },
    },
    {
        Image = "DATA:UI/textures/icons/ok.png",
    },
    {
        Title = "Thanks",
        Data = { "Everyone who played the test builds" },
    },
}
