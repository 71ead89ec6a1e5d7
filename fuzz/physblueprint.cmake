afl2_fuzz(fuzz_physblueprint SOURCES fuzz_physblueprint.cpp DEPS shared_havok)
# The seeds made by physmake are checked against their layouts: the soldier's sample and the
# small ragdoll (fuzz/physblueprint_small_ragdoll.lua).
if(NOT AFL2_FUZZ AND TARGET physmake)
  foreach(seed "soldier_physics:${PROJECT_SOURCE_DIR}/data/physmake/soldier.lua"
               "small_ragdoll:${CMAKE_CURRENT_LIST_DIR}/physblueprint_small_ragdoll.lua")
    string(REPLACE ":" ";" parts "${seed}")
    list(GET parts 0 file)
    list(GET parts 1 layout)
    add_test(NAME fuzz_physblueprint.${file}_seed
      COMMAND physmake --check "${layout}"
              "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_physblueprint/${file}.phyb")
  endforeach()
endif()
