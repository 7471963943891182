# Packages, made with cpack in each build folder: the native build makes the Debian package of
# the XMLTV grabber, the win32 build a zip of kestrel.exe with a read-me in Japanese.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/version.h kestrel_version_line
  REGEX "#define KESTREL_FILE_VERSION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" KESTREL_VERSION "${kestrel_version_line}")

set(CPACK_PACKAGE_VERSION ${KESTREL_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrel")
set(CPACK_PACKAGE_CONTACT "Kestrel developers <kestrel@localhost>")
set(CPACK_STRIP_FILES ON)

if(KESTREL_WIN32)
  # The read-me as Windows users read it: Shift_JIS with CR LF.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/readme.txt.in
    ${CMAKE_BINARY_DIR}/packaging/readme.utf8.txt @ONLY)
  set(readme ${CMAKE_BINARY_DIR}/packaging/readme.txt)
  add_custom_command(OUTPUT ${readme}
    COMMAND sh -c "sed 's/$/\\r/' \"$0\" | iconv -f UTF-8 -t CP932 >\"$1\""
      ${CMAKE_BINARY_DIR}/packaging/readme.utf8.txt ${readme}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/readme.utf8.txt
    COMMENT "Windows read-me in Shift_JIS"
    VERBATIM)
  add_custom_target(windows_readme ALL DEPENDS ${readme})
  install(TARGETS kestrel RUNTIME DESTINATION .)
  install(FILES ${readme} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME kestrel)
  set(CPACK_PACKAGE_FILE_NAME kestrel-${KESTREL_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(man_page ${CMAKE_BINARY_DIR}/packaging/tv_grab_jp_kestrel.1.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\""
      ${CMAKE_SOURCE_DIR}/packaging/debian/tv_grab_jp_kestrel.1 ${man_page}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/tv_grab_jp_kestrel.1
    COMMENT "Man page of tv_grab_jp_kestrel"
    VERBATIM)
  add_custom_target(grabber_man_page ALL DEPENDS ${man_page})
  set(doc share/doc/tv-grab-jp-kestrel)
  install(TARGETS tv_grab_jp_kestrel RUNTIME DESTINATION bin)
  install(FILES ${man_page} DESTINATION share/man/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${doc})
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME tv-grab-jp-kestrel)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "XMLTV grabber for Japanese TV listings (Kestrel)")
  # After the summary line, which cpack puts first.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tv_grab_jp_kestrel downloads the listing pages of the configured prefectures\nfrom the listing site with the Kestrel plug-in's own download and parse stages\nand writes the programmes in the XMLTV format, following the XMLTV grabber\nconventions.")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xmltv-util)
endif()

include(CPack)
