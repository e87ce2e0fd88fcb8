# Installs a build into a throw-away prefix and checks that the program, its
# desktop entry and its icons land where a Linux desktop looks for them.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> [-DSIGNIN_RELATIVE_DIR=<dir>] -P scripts/check-install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/reelwick share/applications/reelwick.desktop
          share/icons/hicolor/48x48/apps/reelwick.png share/icons/hicolor/256x256/apps/reelwick.png)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
# The sign-in library, when built, where the program looks for it (relative
# to its own folder).
if(EXISTS "${BUILD_DIR}/libreelwick_signin.so"
   AND NOT EXISTS "${PREFIX}/bin/${SIGNIN_RELATIVE_DIR}/libreelwick_signin.so")
  message(FATAL_ERROR "missing after install: bin/${SIGNIN_RELATIVE_DIR}/libreelwick_signin.so")
endif()
file(STRINGS "${PREFIX}/share/applications/reelwick.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=reelwick" "Icon=reelwick")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "desktop entry lacks the line ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
