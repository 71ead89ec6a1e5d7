# game_gameobj: the game session and its parts (the task queue first).
file(GLOB_RECURSE GAME_GAMEOBJ_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/gameobj/*.cpp")

afl2_library(game_gameobj
  SOURCES ${GAME_GAMEOBJ_SOURCES}
  DEPS shared_assist engine_corvane engine_util engine_platform engine_debug engine_base game_gameinfo
       shared_network_session shared_network_match shared_network_core game_viz engine_memory shared_havok game_nis game_viz_render
       shared_renderanim game_gameengine_ui game_gamemodui game_simvis shared_userinterfaceproxies
       engine_velloc engine_prismel game_gameengine)
# The session loads its match through an initialisation list and steps the simulation as a job
# of the scheduler.
target_link_libraries(game_gameobj PUBLIC game_initlist engine_tessar)
