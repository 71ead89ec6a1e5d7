# loccompile: string table source (UTF-8 text) to compiled table (docs/formats/stringtable.md).
afl2_executable(loccompile
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/loccompile.cpp
  DEPS
    engine_localizer
)
