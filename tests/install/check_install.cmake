cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix, stripped as the README says, and
# checks that a desktop finds the program there (the executable, its .desktop
# entry and its icon) and that the installed program carries no debug
# information.
# cmake -DBUILD_DIR=<build folder> -DPREFIX=<scratch prefix> -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(exe "${PREFIX}/bin/lumor")
set(desktop "${PREFIX}/share/applications/lumor.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/lumor.svg")
foreach(f IN ITEMS "${exe}" "${desktop}" "${icon}")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${exe}" UNRESOLVED_DEPENDENCIES_VAR unresolved
     PRE_EXCLUDE_REGEXES "^ld-linux" "^linux-vdso")
if(unresolved)
  message(FATAL_ERROR "installed executable misses libraries: ${unresolved}")
endif()
execute_process(COMMAND test -x "${exe}" RESULT_VARIABLE notExecutable)
if(NOT notExecutable EQUAL 0)
  message(FATAL_ERROR "not executable: ${exe}")
endif()

# Stripped: no debug sections, and a small file (the build's own copy keeps
# its debug information for the debugger).
find_program(READELF readelf)
if(READELF)
  execute_process(COMMAND "${READELF}" -S -W "${exe}" OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR sections MATCHES "\\.debug_")
    message(FATAL_ERROR "the installed program carries debug information:\n${sections}")
  endif()
endif()
file(SIZE "${exe}" installedSize)
if(NOT SANITIZED AND installedSize GREATER 10000000)
  message(FATAL_ERROR "the installed program is ${installedSize} bytes: not stripped")
endif()

# The entry starts the installed program by name and names the installed icon.
file(STRINGS "${desktop}" entry)
if(NOT "Exec=lumor" IN_LIST entry OR NOT "Icon=lumor" IN_LIST entry)
  message(FATAL_ERROR "the desktop entry does not start lumor with its icon:\n${entry}")
endif()
file(READ "${icon}" svg LIMIT 200)
if(NOT svg MATCHES "<svg")
  message(FATAL_ERROR "the icon is not an SVG picture: ${icon}")
endif()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out MATCHES "error")
    message(FATAL_ERROR "desktop-file-validate:\n${out}")
  endif()
else()
  message(STATUS "desktop-file-validate not found: entry checked by hand only")
endif()
file(REMOVE_RECURSE "${PREFIX}")
