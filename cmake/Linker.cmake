# The linker. LLVM's lld (Debian's "lld", installed by scripts/deps.sh) links the large test
# and fuzz executables eight to ten times faster than the default GNU linker (it uses several
# threads); the GNU linker stays the fall-back where lld is missing. AFL2_LINKER names another
# linker GCC and clang accept through -fuse-ld (bfd, gold, mold), or "default".
find_program(AFL2_LLD_PROGRAM ld.lld)
if(AFL2_LLD_PROGRAM)
  set(AFL2_DEFAULT_LINKER lld)
else()
  set(AFL2_DEFAULT_LINKER default)
endif()
set(AFL2_LINKER "${AFL2_DEFAULT_LINKER}" CACHE STRING "Linker passed as -fuse-ld (or default)")

if(NOT AFL2_LINKER STREQUAL "default")
  add_link_options("-fuse-ld=${AFL2_LINKER}")
endif()
