# Extra links of the foundation (included by this folder's CMakeLists.txt).
# The foundation links nothing of ours: the translated texts build on it.
# X11 is not linked: the idle-time query loads libX11/libXss at run time.
target_link_libraries(quorvex_util PRIVATE ${CMAKE_DL_LIBS})
# The chain bootstrap unpacks zip archives and checks MD5 with libcrypto.
target_link_libraries(quorvex_util PRIVATE minizip::minizip OpenSSL::Crypto)
# The release-signing public keys the updaters pin (Base64, 44 characters).
# Empty: no key is pinned and every update is refused.
set(QUORVEX_XMRIG_SIGNING_KEY "" CACHE STRING "Ed25519 public key (Base64) that signs miner releases")
set(QUORVEX_DAEMON_SIGNING_KEY "" CACHE STRING "Ed25519 public key (Base64) that signs node releases")
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/signing_keys.cpp PROPERTIES COMPILE_DEFINITIONS
  "QUORVEX_XMRIG_SIGNING_KEY=\"${QUORVEX_XMRIG_SIGNING_KEY}\";QUORVEX_DAEMON_SIGNING_KEY=\"${QUORVEX_DAEMON_SIGNING_KEY}\"")
