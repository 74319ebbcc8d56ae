# Checks every source file's includes against the layers' dependency table:
#
#   core <- options <- filters <- containers/avi, containers/mxf, platform/*
#        <- modes <- containers/mpeg2 <- viewer <- app <- app/dialogs, app/shell, viewer's
#        control bar, cli
#
# A file may include files of its own layer and of every layer to its left; layers side by side
# do not include each other (platform/movie, platform/vfw and platform/decoders are one layer),
# except app/shell, which uses app/dialogs and the viewer's control bar.
# FFmpeg headers only in platform/, Qt headers only in app/dialogs, app/shell and the control bar
# (viewer/control_bar*), libmad only in containers/mpeg2/. A test under tests/X/ follows X's row;
# tests/support, bench/ and fuzz/ may use any layer but no outside library of the table.
#
#   cmake -DSOURCE_DIR=<root> -P cmake/check_includes.cmake
# Prints one line per wrong include and fails when there is any.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes: pass -DSOURCE_DIR=<source root>")
endif()

# name|rank|path prefix, the most specific prefix first (the first match wins).
set(_layers
  "core|0|core/"
  "options|1|options/"
  "filters|2|filters/"
  "containers/avi|3|containers/avi/"
  "containers/mxf|3|containers/mxf/"
  "containers/quicktime|3|containers/quicktime/"
  "platform|3|platform/"
  "modes|4|modes/"
  "containers/mpeg2|5|containers/mpeg2/"
  "viewer control bar|8|viewer/control_bar"
  "viewer|6|viewer/"
  "app/dialogs|8|app/dialogs/"
  "app/shell|8|app/shell/"
  "app|7|app/"
  "cli|8|cli/")
# Uses across one rank: the desktop application creates and shows the option dialogs and the
# player's control bar.
set(_side_uses "app/shell>app/dialogs" "app/shell>viewer control bar")
set(_FFMPEG_layers "platform")
set(_QT_layers "app/dialogs" "app/shell" "viewer control bar")
set(_LIBMAD_layers "containers/mpeg2")
set(_FFMPEG_shown "FFmpeg")
set(_QT_shown "Qt")
set(_LIBMAD_shown "libmad")

# Sets <out>_NAME and <out>_RANK for a path relative to the root; empty when no layer holds it.
function(_layer_of path out)
  set(_name "")
  set(_rank "")
  foreach(_row ${_layers})
    string(REPLACE "|" ";" _fields "${_row}")
    list(GET _fields 0 _n)
    list(GET _fields 1 _r)
    list(GET _fields 2 _prefix)
    string(LENGTH "${_prefix}" _len)
    string(SUBSTRING "${path}" 0 ${_len} _head)
    if(_head STREQUAL _prefix)
      set(_name "${_n}")
      set(_rank "${_r}")
      break()
    endif()
  endforeach()
  set(${out}_NAME "${_name}" PARENT_SCOPE)
  set(${out}_RANK "${_rank}" PARENT_SCOPE)
endfunction()

# The outside library an include names: FFMPEG, QT, LIBMAD or empty.
function(_library_of header out)
  set(_lib "")
  if(header MATCHES "^lib(avcodec|avformat|avutil|avfilter|avdevice|swscale|swresample|postproc)/")
    set(_lib FFMPEG)
  elseif(header MATCHES "^Qt[A-Za-z]*/" OR header MATCHES "^Q[A-Za-z]+(\\.h)?$")
    set(_lib QT)
  elseif(header STREQUAL "mad.h")
    set(_lib LIBMAD)
  endif()
  set(${out} "${_lib}" PARENT_SCOPE)
endfunction()

set(_folders core options filters containers platform modes viewer app cli tests bench fuzz)
set(_files "")
foreach(_folder ${_folders})
  file(GLOB_RECURSE _found RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${_folder}/*.h" "${SOURCE_DIR}/${_folder}/*.hpp"
       "${SOURCE_DIR}/${_folder}/*.cpp" "${SOURCE_DIR}/${_folder}/*.cc")
  list(APPEND _files ${_found})
endforeach()
list(SORT _files)

set(_wrong 0)
set(_checked 0)
foreach(_file ${_files})
  # The row this file follows: its own layer, or for tests/X/ the layer of X.
  set(_as "${_file}")
  set(_client "")  # tests, bench or fuzz: may use every layer
  if(_file MATCHES "^tests/")
    string(REGEX REPLACE "^tests/" "" _as "${_file}")
    set(_client tests)
  elseif(_file MATCHES "^(bench|fuzz)/")
    set(_client "${CMAKE_MATCH_1}")
  endif()
  _layer_of("${_as}" _own)
  if(_own_NAME STREQUAL "" AND _client STREQUAL "")
    continue()
  endif()
  get_filename_component(_dir "${_file}" DIRECTORY)

  file(STRINGS "${SOURCE_DIR}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_line ${_lines})
    math(EXPR _checked "${_checked} + 1")
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _m "${_line}")
    set(_header "${CMAKE_MATCH_1}")
    set(_problem "")

    _library_of("${_header}" _lib)
    if(_lib)
      if(_own_NAME STREQUAL "")
        set(_problem "an outside library's header outside the layers that may use it")
      elseif(NOT _own_NAME IN_LIST _${_lib}_layers)
        string(JOIN ", " _who ${_${_lib}_layers})
        set(_problem "${_${_lib}_shown} headers belong in ${_who} only, not in ${_own_NAME}")
      endif()
    elseif(_line MATCHES "\"")
      # A quoted include names a path from the root, or one beside the including file.
      if(EXISTS "${SOURCE_DIR}/${_dir}/${_header}" AND NOT EXISTS "${SOURCE_DIR}/${_header}")
        cmake_path(SET _target NORMALIZE "${_dir}/${_header}")
      else()
        cmake_path(SET _target NORMALIZE "${_header}")
      endif()
      _layer_of("${_target}" _inc)
      if(_target MATCHES "^tests/")
        if(_client STREQUAL "")
          set(_problem "${_own_NAME} includes test code")
        endif()
      elseif(_inc_NAME STREQUAL "")
        if(NOT (_client AND _target MATCHES "^${_client}/"))
          set(_problem "names no layer of the table")
        endif()
      elseif(_client AND _own_NAME STREQUAL "")
        # tests/support, bench, fuzz: any layer.
      elseif(NOT _inc_NAME STREQUAL _own_NAME AND NOT _inc_RANK LESS _own_RANK
             AND NOT "${_own_NAME}>${_inc_NAME}" IN_LIST _side_uses)
        set(_problem "${_own_NAME} may not use ${_inc_NAME}")
      endif()
    endif()

    if(_problem)
      math(EXPR _wrong "${_wrong} + 1")
      string(STRIP "${_line}" _shown)
      message(NOTICE "${_file}: ${_shown}: ${_problem}")
    endif()
  endforeach()
endforeach()

list(LENGTH _files _count)
if(_wrong GREATER 0)
  message(FATAL_ERROR "${_wrong} include(s) against the dependency table "
                      "(${_count} files, ${_checked} includes)")
endif()
message(STATUS "includes follow the dependency table (${_count} files, ${_checked} includes)")
