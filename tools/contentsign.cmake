# contentsign: writes the signed content catalog ("content.cat") over the given files.
find_package(OpenSSL 3 REQUIRED)
afl2_executable(contentsign
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/contentsign/contentsign.cpp
  DEPS game_gamemod_contentmanagement OpenSSL::Crypto)
