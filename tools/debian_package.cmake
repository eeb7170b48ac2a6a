# The Debian package, made by `cpack -G DEB` in a build folder configured with
# -DQUARVEL_PACKAGE=ON: quarvel_VERSION_ARCH.deb with the program (stripped, the C++ runtime
# and ncurses shared), the manual page gzipped, the completions, and README, changelog.gz
# and copyright under /usr/share/doc/quarvel.
set(QUARVEL_MAINTAINER "Quarvel developers <quarvel@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

# The changelog's newest entry, the manual page and project() must name one version.
file(STRINGS ${CMAKE_SOURCE_DIR}/doc/changelog quarvel_changelog_top LIMIT_COUNT 1)
if(NOT quarvel_changelog_top MATCHES "^quarvel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog begins '${quarvel_changelog_top}', not version ${PROJECT_VERSION}")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/doc/quarvel.1 quarvel_page_title REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT quarvel_page_title MATCHES "\"quarvel ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/quarvel.1 says '${quarvel_page_title}', not version ${PROJECT_VERSION}")
endif()

# gzip -n: no name or time in the header, so the package is the same from one build to the next.
find_program(QUARVEL_GZIP gzip REQUIRED)
set(quarvel_doc_out ${CMAKE_BINARY_DIR}/package-doc)
add_custom_command(
  OUTPUT ${quarvel_doc_out}/quarvel.1.gz ${quarvel_doc_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quarvel_doc_out}
  COMMAND sh -c "${QUARVEL_GZIP} -9n < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/doc/quarvel.1
          ${quarvel_doc_out}/quarvel.1.gz
  COMMAND sh -c "${QUARVEL_GZIP} -9n < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/doc/changelog
          ${quarvel_doc_out}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/quarvel.1 ${CMAKE_SOURCE_DIR}/doc/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(quarvel_package_doc ALL DEPENDS ${quarvel_doc_out}/quarvel.1.gz
                                                  ${quarvel_doc_out}/changelog.gz)
install(FILES ${quarvel_doc_out}/quarvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${quarvel_doc_out}/changelog.gz doc/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvel)

# The libraries opened at run time are invisible to dpkg-shlibdeps and named here by their
# Debian package, which by Debian's rule is the soname's name and number (libarchive.so.13
# is in libarchive13; a name that ends in a digit gets a '-' before the number).
function(quarvel_soname_package soname out)
  string(REGEX REPLACE "^(lib[^.]+)\\.so\\.([0-9]+)$" "\\1;\\2" parts ${soname})
  list(GET parts 0 name)
  list(GET parts 1 number)
  if(name MATCHES "[0-9]$")
    set(name "${name}-")
  endif()
  string(TOLOWER "${name}${number}" package)
  set(${out} ${package} PARENT_SCOPE)
endfunction()
quarvel_soname_package(${quarvel_archive_soname} quarvel_archive_package)
# The xlsx library of `export --format xlsx`, opened the same way.
set(quarvel_xlsx_package libxlsxwriter4)
# The compressor under the tar.gz library, opened the same way to write a backup's members;
# Debian's zlib keeps its own package name.
set(quarvel_zlib_package zlib1g)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${QUARVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARVEL_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${quarvel_archive_package}, ${quarvel_xlsx_package}, ${quarvel_zlib_package}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "coin inventory for an 80x25 colour text screen")
# CPack puts the summary first and indents every line; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quarvel keeps a coin collection: coin files of dated records with their
variety, grade, quantity, cost and value, browsed, edited, sorted, merged,
reported and printed on a text screen, and archived to other drives.

Its command line exports the records as CSV, JSON lines or an SQLite
database, imports them from CSV, checks the collection, searches it, counts
it, and backs it up to one tar.gz with SHA-256 sums.")
include(CPack)
