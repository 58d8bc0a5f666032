# `make package`: a Debian package built with CPack. The program folder is /usr/lib/vaskelo: the
# two programs, links to Debian's command-line tools where the program looks for them, and links
# to the data files, which live under /usr/share/vaskelo. /usr/bin holds links to the programs
# (vaskelo-tool finds vaskelo-tool-lists and vaskelo-tool-full beside its real file).
# The marker file "installed" tells the program to keep settings in the user's XDG folders.
set(VASKELO_PROGRAM_DIR lib/vaskelo)
set(VASKELO_SHARE_DIR share/vaskelo)
set(_links ${CMAKE_BINARY_DIR}/package-links)
file(REMOVE_RECURSE ${_links})

# Relative links, so the tree also works unpacked below another root.
function(vaskelo_package_link link target)
  get_filename_component(_dir ${_links}/${link} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  file(CREATE_LINK ${target} ${_links}/${link} SYMBOLIC)
endfunction()

vaskelo_package_link(bin/vaskelo ../${VASKELO_PROGRAM_DIR}/vaskelo)
vaskelo_package_link(bin/vaskelo-tool ../${VASKELO_PROGRAM_DIR}/vaskelo-tool)
vaskelo_package_link(program/ffmpeg/ffmpeg ../../../bin/ffmpeg)
vaskelo_package_link(program/bin/lame ../../../bin/lame)
vaskelo_package_link(program/bin/oggenc2 ../../../bin/oggenc)
vaskelo_package_link(program/bin/flac ../../../bin/flac)
foreach(d IN LISTS VASKELO_DATA_DIRS)
  vaskelo_package_link(program/${d} ../../${VASKELO_SHARE_DIR}/${d})
endforeach()
file(WRITE ${_links}/program/installed
     "Installed program folder: settings and databases live in the user's XDG data folder.\n")

if(VASKELO_BUILD_GUI)
  install(TARGETS vaskelo RUNTIME DESTINATION ${VASKELO_PROGRAM_DIR})
  install(FILES ${_links}/bin/vaskelo DESTINATION bin)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/vaskelo.desktop DESTINATION share/applications)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)
endif()
install(TARGETS vaskelo-tool vaskelo-tool-lists vaskelo-tool-full RUNTIME DESTINATION ${VASKELO_PROGRAM_DIR})
install(FILES ${_links}/bin/vaskelo-tool DESTINATION bin)
install(DIRECTORY ${_links}/program/ DESTINATION ${VASKELO_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/vaskelo-mime.xml
        DESTINATION share/mime/packages RENAME vaskelo.xml)
foreach(d IN LISTS VASKELO_DATA_DIRS)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/${d} DESTINATION ${VASKELO_SHARE_DIR})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaskelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vaskelo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop audio workstation: play, record, cut, convert, tag")
set(CPACK_PACKAGE_DESCRIPTION
    "Vaskelo plays a playlist, records what the computer plays, cuts files in a waveform \
editor, converts, normalises and merges audio through ffmpeg, rips audio CDs and edits \
tags and cover pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vaskelo developers <vaskelo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries come from dpkg-shlibdeps; the programs the package starts and the Qt platform
# plugins it needs to show a window are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, lame, vorbis-tools, flac, qt6-qpa-plugins, timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "pulseaudio | pipewire-pulse, xdg-utils, desktop-file-utils, shared-mime-info, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pavucontrol")
include(CPack)
