# Files made when CMake configures: the version header and the program's icon in every size.

# The version header that the program includes as "app/version.h". The application id names the
# desktop entry, the icons and the AppStream metainfo.
set(TALLYVANE_APP_ID example.tallyvane.Tallyvane)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/app/version.h @ONLY)
set(TALLYVANE_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)

# The program's icon is drawn once, as packaging/tallyvane.svg. The PNG sizes that the hicolor
# theme and the window icon need are rendered from it with rsvg-convert (librsvg2-bin) when
# CMake configures; a change to the drawing configures again.

set(TALLYVANE_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tallyvane.svg)
set(TALLYVANE_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TALLYVANE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

find_program(TALLYVANE_RSVG_CONVERT rsvg-convert REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TALLYVANE_ICON_SVG})

set(TALLYVANE_ICON_PNGS)
foreach(size IN LISTS TALLYVANE_ICON_SIZES)
  set(png ${TALLYVANE_ICON_DIR}/${size}.png)
  if(NOT EXISTS ${png} OR ${TALLYVANE_ICON_SVG} IS_NEWER_THAN ${png})
    file(MAKE_DIRECTORY ${TALLYVANE_ICON_DIR})
    execute_process(COMMAND ${TALLYVANE_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
                            ${TALLYVANE_ICON_SVG} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "rsvg-convert could not render ${TALLYVANE_ICON_SVG} at ${size} pixels")
    endif()
  endif()
  list(APPEND TALLYVANE_ICON_PNGS ${png})
endforeach()

