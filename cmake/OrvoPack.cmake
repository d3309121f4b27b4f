# orvo_pack(<target> OUTPUT_DIR <dir> SOURCES <json>...)
#
# Compiles each JSON animation source (docs/assets.md) into <dir>/<name>.orvo with the orvo-pack
# tool, rebuilding an output when its source or orvo-pack changes. <target> is a custom target,
# built by default, that stands for all the outputs; its ORVO_OUTPUTS property lists them. Relative
# source paths are relative to the calling CMakeLists.txt. The list of sources may be empty.
function(orvo_pack target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    message(FATAL_ERROR "orvo_pack(${target}): OUTPUT_DIR is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvo_pack(${target}): unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(outputs "")
  set(stems "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source_path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${source}" NAME_WLE)
    if(stem IN_LIST stems)
      message(FATAL_ERROR "orvo_pack(${target}): two sources would both write ${stem}.orvo")
    endif()
    list(APPEND stems "${stem}")
    set(output "${ARG_OUTPUT_DIR}/${stem}.orvo")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND $<TARGET_FILE:orvo-pack> "${source_path}" -o "${output}"
      DEPENDS "${source_path}" orvo-pack
      COMMENT "Packing ${stem}.orvo"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set_property(TARGET ${target} PROPERTY ORVO_OUTPUTS "${outputs}")
endfunction()
