# wendo_pack(<target> TOOL <tool> EXTENSION <ext> OUTPUT_DIR <dir> SOURCES <json>...)
#
# Compiles each JSON source into <dir>/<name>.<ext> with <tool> (run as `<tool> SOURCE -o OUTPUT`),
# rebuilding an output when its source or the tool changes. <target> is a custom target, built by
# default, that stands for all the outputs; its PACK_OUTPUTS property lists them. Relative source
# paths are relative to the calling CMakeLists.txt. The list of sources may be empty.
function(wendo_pack target)
  cmake_parse_arguments(ARG "" "TOOL;EXTENSION;OUTPUT_DIR" "SOURCES" ${ARGN})
  foreach(required TOOL EXTENSION OUTPUT_DIR)
    if(NOT ARG_${required})
      message(FATAL_ERROR "wendo_pack(${target}): ${required} is required")
    endif()
  endforeach()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "wendo_pack(${target}): unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(outputs "")
  set(stems "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source_path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${source}" NAME_WLE)
    if(stem IN_LIST stems)
      message(FATAL_ERROR "wendo_pack(${target}): two sources would both write ${stem}.${ARG_EXTENSION}")
    endif()
    list(APPEND stems "${stem}")
    set(output "${ARG_OUTPUT_DIR}/${stem}.${ARG_EXTENSION}")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND $<TARGET_FILE:${ARG_TOOL}> "${source_path}" -o "${output}"
      DEPENDS "${source_path}" ${ARG_TOOL}
      COMMENT "Packing ${stem}.${ARG_EXTENSION}"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set_property(TARGET ${target} PROPERTY PACK_OUTPUTS "${outputs}")
endfunction()

# orvo_pack(<target> OUTPUT_DIR <dir> SOURCES <json>...)
#
# JSON animation sources (docs/assets.md) -> <dir>/<name>.orvo with orvo-pack.
function(orvo_pack target)
  wendo_pack(${target} TOOL orvo-pack EXTENSION orvo ${ARGN})
endfunction()

# sound_pack(<target> OUTPUT_DIR <dir> SOURCES <json>...)
#
# Sound recipes (docs/sounds.md) -> <dir>/<name>.wav with sound-pack.
function(sound_pack target)
  wendo_pack(${target} TOOL sound-pack EXTENSION wav ${ARGN})
endfunction()
