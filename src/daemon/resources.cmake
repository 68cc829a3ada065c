# Embedded files: the lookup and extraction library, the Sapling parameter
# check it feeds, and two data sets to link into programs:
#   quorvex_resources_data      everything the wallet program carries
#   quorvex_resources_testdata  small stand-ins with the same names, for tests
# A program links quorvex_resources and at most one data set; without one
# its tables are empty.
include(${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake)

add_library(quorvex_resources STATIC
  ${CMAKE_CURRENT_LIST_DIR}/embedded_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundled_sapling_params.cpp)
target_include_directories(quorvex_resources PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The parameter check lives with the node connection code; the carried
# digests go down to it from here.
target_link_libraries(quorvex_resources PUBLIC quorvex_util quorvex_updates quorvex_rpc PRIVATE quorvex_warnings PkgConfig::SODIUM)

# Real files the build cannot have may be supplied; stand-ins otherwise.
set(QUORVEX_SAPLING_PARAMS_DIR "" CACHE PATH
  "Folder holding sapling-spend.params and sapling-output.params to embed (empty: build-time stand-ins)")
set(QUORVEX_ASMAP_FILE "" CACHE FILEPATH "AS map to embed as asmap.dat (empty: a build-time stand-in)")

# The data sets name the node's tools and the rebuild tool, which are added
# after this folder: they are made once every folder has been read.
function(_quorvex_resource_data_sets)
  # This runs in the top-level folder's scope: everything it needs is here.
  set(QUORVEX_THEME_FILES
    color-pop-dark.toml color-pop-light.toml dark.toml dune.toml iridescent.toml
    jade.toml light.toml marble.toml corva.toml)
  set(QUORVEX_IMAGE_FILES
    dark_bg.png qrvx_bg.png dune_bg.png iridescent_bg.png jade_bg.png
    light_bg.png marble_bg.png corva_bg.png pop-dark_bg.png pop-light_bg.png
    dark_gradient.png
    gradient_dark_bg.png gradient_qrvx_bg.png gradient_dune_bg.png gradient_iridescent_bg.png
    gradient_light_bg.png gradient_marble_bg.png gradient_corva_bg.png gradient_pop-dark_bg.png
    gradient_pop-light_bg.png light_gradient.png
    logo_Corvalune.png logo_Corvalune_dark.png logo_Corvalune_light.png logo_quorvex_128.png)

  # Debian's own python3 first: a version manager's shim on PATH costs a
  # second per start, and the images are 25 starts. Standard library only.
  if(EXISTS /usr/bin/python3)
    set(python /usr/bin/python3)
  else()
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(python ${Python3_EXECUTABLE})
  endif()
  set(gen ${CMAKE_BINARY_DIR}/generated/embed)

  # Images, one command each so the build runs them side by side.
  set(image_entries "")
  foreach(name IN LISTS QUORVEX_IMAGE_FILES)
    add_custom_command(OUTPUT ${gen}/img/${name}
      COMMAND "${python}" -S ${CMAKE_SOURCE_DIR}/scripts/gen_images.py --out ${gen}/img ${name}
      DEPENDS ${CMAKE_SOURCE_DIR}/scripts/gen_images.py
      COMMENT "Drawing ${name}" VERBATIM)
    list(APPEND image_entries "${name}=${gen}/img/${name}")
  endforeach()

  set(theme_entries "")
  foreach(name IN LISTS QUORVEX_THEME_FILES)
    list(APPEND theme_entries "${name}=${CMAKE_SOURCE_DIR}/res/themes/${name}")
  endforeach()

  # Sapling parameters: the real ones when supplied, else stand-ins. Their
  # digests are taken from whatever is embedded, so real files need no other
  # change.
  set(spend ${gen}/standin/sapling-spend.params)
  set(output ${gen}/standin/sapling-output.params)
  if(QUORVEX_SAPLING_PARAMS_DIR)
    set(spend ${QUORVEX_SAPLING_PARAMS_DIR}/sapling-spend.params)
    set(output ${QUORVEX_SAPLING_PARAMS_DIR}/sapling-output.params)
    foreach(f ${spend} ${output})
      if(NOT EXISTS ${f})
        message(FATAL_ERROR "QUORVEX_SAPLING_PARAMS_DIR lacks ${f}")
      endif()
    endforeach()
  else()
    quorvex_embed_standin(${spend} sapling-spend.params 262144)
    quorvex_embed_standin(${output} sapling-output.params 32768)
  endif()
  set(asmap ${QUORVEX_ASMAP_FILE})
  if(NOT asmap)
    set(asmap ${gen}/standin/asmap.dat)
    quorvex_embed_standin(${asmap} asmap.dat 4096)
  endif()

  set(core
    "sapling-spend.params=${spend}"
    "sapling-output.params=${output}"
    "asmap.dat=${asmap}"
    "quorvexd=TARGET:quorvexd"
    "quorvex-cli=TARGET:quorvex-cli"
    "quorvex-tx=TARGET:quorvex-tx")
  if(TARGET quorvex-wallet-rebuild)
    list(APPEND core "quorvex-wallet-rebuild=TARGET:quorvex-wallet-rebuild")
  else()
    message(WARNING "quorvex-wallet-rebuild is not built: the wallet program will not carry it")
  endif()
  quorvex_read_deps_stamp(xmrig)
  if(QUORVEX_XMRIG_DIR AND EXISTS ${QUORVEX_XMRIG_DIR}/bin/xmrig)
    list(APPEND core "xmrig=${QUORVEX_XMRIG_DIR}/bin/xmrig")
    message(STATUS "XMRig ${QUORVEX_XMRIG_VERSION} embedded from ${QUORVEX_XMRIG_DIR}")
  else()
    message(WARNING "XMRig is not built (run scripts/deps.sh): the wallet program will not carry a miner")
  endif()
  list(APPEND core
    "dark_gradient.png=@dark_gradient.png"
    "logo_Corvalune_dark.png=@logo_Corvalune_dark.png")

  quorvex_embed_resources(quorvex_resources_data CORE ${core} THEMES ${theme_entries} IMAGES ${image_entries})
  # Debian's version of the carried miner, empty without one (read by tests).
  set(xmrig_version "")
  if("xmrig=${QUORVEX_XMRIG_DIR}/bin/xmrig" IN_LIST core)
    set(xmrig_version "${QUORVEX_XMRIG_VERSION}")
  endif()
  set_target_properties(quorvex_resources_data PROPERTIES QUORVEX_EMBEDDED_XMRIG_VERSION "${xmrig_version}")

  # The tests' set: the same names and order, a few bytes each (the themes are
  # the real ones). Written when the build is configured.
  if(QUORVEX_BUILD_TESTS)
    set(t ${CMAKE_BINARY_DIR}/generated/embed-test)
    set(test_core "")
    foreach(pair
        "sapling-spend.params|Corvalune test stand-in: spend parameters\n"
        "sapling-output.params|Corvalune test stand-in: output parameters\n"
        "asmap.dat|Corvalune test stand-in: AS map\n"
        "quorvexd|#!/bin/sh\n# Velmora Quorvex Daemon v1.0.4-0a1b2c3d (test stand-in)\nexit 0\n"
        "quorvex-cli|#!/bin/sh\n# quorvex-cli v1.0.4 (test stand-in)\nexit 0\n"
        "quorvex-tx|#!/bin/sh\n# quorvex-tx v1.0.4 (test stand-in)\nexit 0\n"
        "quorvex-wallet-rebuild|#!/bin/sh\n# quorvex-wallet-rebuild v0.1.0 (test stand-in)\nexit 0\n"
        "xmrig|#!/bin/sh\n# QRV-XMRig v6.25.3 (test stand-in)\nexit 0\n")
      string(FIND "${pair}" "|" bar)
      string(SUBSTRING "${pair}" 0 ${bar} name)
      math(EXPR start "${bar} + 1")
      string(SUBSTRING "${pair}" ${start} -1 text)
      string(REPLACE "\\n" "\n" text "${text}")
      file(CONFIGURE OUTPUT ${t}/core/${name} CONTENT "${text}" @ONLY)
      list(APPEND test_core "${name}=${t}/core/${name}")
    endforeach()
    list(APPEND test_core
      "dark_gradient.png=@dark_gradient.png"
      "logo_Corvalune_dark.png=@logo_Corvalune_dark.png")
    set(test_images "")
    foreach(name IN LISTS QUORVEX_IMAGE_FILES)
      file(CONFIGURE OUTPUT ${t}/img/${name} CONTENT "image stand-in: ${name}\n" @ONLY)
      list(APPEND test_images "${name}=${t}/img/${name}")
    endforeach()
    quorvex_embed_resources(quorvex_resources_testdata
      CORE ${test_core} THEMES ${theme_entries} IMAGES ${test_images})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _quorvex_resource_data_sets)
