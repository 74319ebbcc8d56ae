# Installs the build into a scratch prefix and checks that a desktop finds what it needs: the
# programs, the welcome picture beside kelvo, the desktop entry with the movie types it opens,
# and the icon it names. The entry is also checked by desktop-file-validate when that is there.
#
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch folder> -P tests/install/check_install.cmake

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(failures "")
foreach(f bin/kelvo bin/kelvo-cli bin/welcome.jpg share/applications/kelvo.desktop
          share/icons/hicolor/scalable/apps/kelvo.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    list(APPEND failures "missing ${f}")
  endif()
endforeach()
foreach(p bin/kelvo bin/kelvo-cli)
  if(EXISTS "${PREFIX}/${p}" AND IS_DIRECTORY "${PREFIX}/${p}")
    list(APPEND failures "${p} is a folder")
  endif()
endforeach()

set(entry "${PREFIX}/share/applications/kelvo.desktop")
if(EXISTS "${entry}")
  file(READ "${entry}" text)
  # The types the file manager's "Open with" offers it for: .avi, .mov, .mxf, .m2t, .vob.
  foreach(type video/x-msvideo video/quicktime application/mxf video/mp2t video/mpeg)
    if(NOT text MATCHES "\nMimeType=[^\n]*${type};")
      list(APPEND failures "MimeType lacks ${type}")
    endif()
  endforeach()
  foreach(line "Exec=kelvo %f" "Icon=kelvo" "Type=Application")
    string(FIND "${text}" "\n${line}\n" at)
    if(at EQUAL -1)
      list(APPEND failures "no line '${line}'")
    endif()
  endforeach()
  find_program(VALIDATE desktop-file-validate)
  if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${entry}" RESULT_VARIABLE vrc OUTPUT_VARIABLE vout
                    ERROR_VARIABLE vout)
    if(NOT vrc EQUAL 0 OR NOT vout STREQUAL "")
      list(APPEND failures "desktop-file-validate: ${vout}")
    endif()
  else()
    message(STATUS "desktop-file-validate not found; the entry was checked by its lines only")
  endif()
endif()

file(REMOVE_RECURSE "${PREFIX}")
if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "install check:\n  ${failures}")
endif()
