# Extra links of the foundation (included by this folder's CMakeLists.txt).
# The foundation links nothing of ours: the translated texts build on it.
# X11 is not linked: the idle-time query loads libX11/libXss at run time.
target_link_libraries(quorvex_util PRIVATE ${CMAKE_DL_LIBS})
# The chain bootstrap unpacks zip archives and checks MD5 with libcrypto.
target_link_libraries(quorvex_util PRIVATE minizip::minizip OpenSSL::Crypto)
