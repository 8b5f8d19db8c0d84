# Headers are named from the repository's root ("fonts/fonts.h"). Each layer's
# target gets an include folder of its own in the build holding a link to its
# source folder (or to the FILES given) and nothing else, so a target reaches
# the headers of itself and of what it links, never those of a higher layer.
function(brevolandis_layer_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES")
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  if(arg_FILES)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(name ${arg_FILES})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
  else()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
