# The layers of the source tree, from the bottom. A folder library may link only the
# layers below its own; poread_folder_library refuses anything else, so the build itself
# keeps the layering (tests/structure checks the includes the same way).
set(POREAD_LAYERS
  poread_platform
  poread_session_services
  poread_config
  poread_store
  poread_output
  poread_intake
  poread_outbound
  poread_app)

# poread_folder_library(NAME SOURCES... LINKS deps...)
# A folder library is STATIC once it has sources and an INTERFACE library before that,
# so the layering is declared from the start.
function(poread_folder_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  list(FIND POREAD_LAYERS ${name} own_rank)
  if(own_rank LESS 0)
    message(FATAL_ERROR "${name} is not one of the layers in POREAD_LAYERS")
  endif()
  foreach(link ${ARG_LINKS})
    list(FIND POREAD_LAYERS ${link} link_rank)
    if(link_rank GREATER_EQUAL own_rank)
      message(FATAL_ERROR "${name} may not link ${link}: it is not a layer below it")
    endif()
  endforeach()
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()
