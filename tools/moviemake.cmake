# moviemake: writes a test pattern clip (docs/formats/testpattern.md), such as the committed
# sample data/GameAssets/Data/movies/testpattern.avi.
afl2_executable(moviemake SOURCES ${CMAKE_CURRENT_LIST_DIR}/moviemake/moviemake.cpp DEPS kit_movie)
