# Extra links of the foundation (included by this folder's CMakeLists.txt).
# The relative-time texts are translated: quorvex_i18n builds on quorvex_util
# and the reverse link closes a cycle of static libraries, which CMake allows.
# X11 is not linked: the idle-time query loads libX11/libXss at run time.
target_link_libraries(quorvex_util PRIVATE ${CMAKE_DL_LIBS})
if(EXISTS ${CMAKE_SOURCE_DIR}/src/i18n/CMakeLists.txt)
  target_link_libraries(quorvex_util PUBLIC quorvex_i18n)
endif()
# The chain bootstrap unpacks zip archives and checks MD5 with libcrypto.
target_link_libraries(quorvex_util PRIVATE minizip::minizip OpenSSL::Crypto)
