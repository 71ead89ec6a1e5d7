# uidesc: stand-in UI descriptions from panel manifests, and small icons
# (docs/formats/uidesc.md). Its manifest reader, description writer and icon painter are a
# library of their own, which the tool's tests use too.
afl2_library(tools_uidesc
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/uidesc/iconpainter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uidesc/panelmanifest.cpp
  DEPS
    engine_velloc
    engine_base
)
target_include_directories(tools_uidesc PUBLIC ${CMAKE_CURRENT_LIST_DIR}/uidesc)
afl2_executable(uidesc SOURCES ${CMAKE_CURRENT_LIST_DIR}/uidesc/uidesc.cpp
                DEPS tools_uidesc kits_gfx engine_prismel)
