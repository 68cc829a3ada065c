# quorvex_add_test(<name> SOURCES a.cpp ... [LIBS lib ...] [LABELS label]
#                  [RESOURCE_LOCK lock] [OWN_NETWORK] [RUN_SERIAL] [TIMEOUT seconds]
#                  [ENV VAR=VALUE ...] [PREFIX text])
# One executable per call; each gtest case is registered with CTest. Every test
# runs with HOME and XDG_CONFIG_HOME under its own scratch folder so no test
# touches the user's real data. PREFIX goes before each registered case name.
# RUN_SERIAL runs each case with no other test beside it: for the real miner,
# which runs at idle priority and gets no time while other tests keep every
# core busy.
#
# Every test process runs under quorvex-test-sandbox (tests/support): in its
# own user, mount, PID and network namespaces, so its loopback ports (21769,
# the isolated node's) are its own and every process it starts (nodes, miners,
# whatever session they move to) is killed by the kernel when the test ends or
# is killed. OWN_NETWORK, or a RESOURCE_LOCK on a port (its name holds
# "port", as rpcport21769 does), marks a test that must not run without its
# own network: where namespaces are not allowed it skips with the reason;
# other tests then run as reaped children of the launcher.
function(quorvex_add_test name)
  cmake_parse_arguments(T "OWN_NETWORK;RUN_SERIAL" "RESOURCE_LOCK;TIMEOUT;PREFIX" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} quorvex_test_support GTest::gtest GTest::gmock Threads::Threads quorvex_warnings)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(scratch ${CMAKE_BINARY_DIR}/test-home/${name})
  set(sandbox ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvex-test-sandbox)
  if(T_OWN_NETWORK OR T_RESOURCE_LOCK MATCHES "port")
    list(APPEND sandbox --own-network)
  endif()
  add_dependencies(${name} quorvex-test-sandbox)
  # One shared copy of the interface fonts for all tests (cmake/Fonts.cmake).
  set_target_properties(${name} PROPERTIES QUORVEX_SHARED_FONTS ON)
  # gtest_discover_tests splits list-valued properties on CMake 3.25, so the
  # environment rides on an `env` launcher instead. Outside web services point
  # at a closed loopback port unless a test starts quorvex-sim-web, so no test
  # reaches beyond 127.0.0.1.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;HOME=${scratch};XDG_CONFIG_HOME=${scratch}/.config;XDG_CACHE_HOME=${scratch}/.cache;QUORVEX_TEST_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};QUORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUORVEX_NO_DIALOGS=1;QUORVEX_SIM_WEB=http://127.0.0.1:9;${T_ENV};${sandbox};--")
  set(props "")
  list(APPEND props TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  if(T_RUN_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  set(prefix "")
  if(T_PREFIX)
    set(prefix TEST_PREFIX ${T_PREFIX})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${prefix} PROPERTIES ${props})
endfunction()
