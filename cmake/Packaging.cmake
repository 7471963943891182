# Packages, made with cpack in each build folder: the native build makes the Debian package of
# the XMLTV grabber, the win32 build a zip of kestrel.exe with a read-me in Japanese.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/version.h kestrel_version_line
  REGEX "#define KESTREL_FILE_VERSION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" KESTREL_VERSION "${kestrel_version_line}")

set(CPACK_PACKAGE_VERSION ${KESTREL_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrel")
set(CPACK_PACKAGE_CONTACT "Kestrel developers <kestrel@kestrel.example>")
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
  set(deb_src ${CMAKE_SOURCE_DIR}/packaging/debian)
  set(deb_out ${CMAKE_BINARY_DIR}/packaging)
  # gzip -9n: no name or time in the header, so the same text gives the same bytes.
  set(deb_gzipped)
  foreach(pair "tv_grab_jp_kestrel.1:tv_grab_jp_kestrel.1.gz" "changelog:changelog.Debian.gz")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${deb_out}/${to}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${deb_out}
      COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${deb_src}/${from} ${deb_out}/${to}
      DEPENDS ${deb_src}/${from}
      COMMENT "gzip -9n ${from}"
      VERBATIM)
    list(APPEND deb_gzipped ${deb_out}/${to})
  endforeach()
  add_custom_target(grabber_package_files ALL DEPENDS ${deb_gzipped})

  # The Debian revision is the changelog's: the package's version and its latest entry agree
  # while version.h and the changelog do (scripts/check-packages compares them).
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${deb_src}/changelog)
  file(STRINGS ${deb_src}/changelog deb_changelog_top LIMIT_COUNT 1)
  if(NOT deb_changelog_top MATCHES "^tv-grab-jp-kestrel \\(([^)-]+)-([^)]+)\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: no version in its first line")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL KESTREL_VERSION)
    message(WARNING "packaging/debian/changelog's latest entry is for ${CMAKE_MATCH_1}, "
      "version.h says ${KESTREL_VERSION}: add an entry")
  endif()
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

  set(doc share/doc/tv-grab-jp-kestrel)
  install(TARGETS tv_grab_jp_kestrel RUNTIME DESTINATION bin)
  # As Debian's own packages are stripped: without the compilers' notes either.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tv_grab_jp_kestrel\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
  # Debian builds its programs with immediate binding (lintian: hardening-no-bindnow).
  target_link_options(tv_grab_jp_kestrel PRIVATE -Wl,-z,relro,-z,now)
  install(FILES ${deb_out}/tv_grab_jp_kestrel.1.gz DESTINATION share/man/man1)
  install(FILES ${deb_src}/README ${deb_src}/copyright ${deb_out}/changelog.Debian.gz
    DESTINATION ${doc})
  install(FILES ${deb_src}/lintian-overrides DESTINATION share/lintian/overrides
    RENAME tv-grab-jp-kestrel)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME tv-grab-jp-kestrel)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "XMLTV grabber for Japanese TV listings (Kestrel)")
  # After the summary line, which cpack puts first.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tv_grab_jp_kestrel downloads the listing pages of the configured prefectures\nfrom the listing site with the Kestrel plug-in's own download and parse stages\nand writes the programmes in the XMLTV format, following the XMLTV grabber\nconventions.")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xmltv-util)
endif()

include(CPack)
