# Installs the man pages, run by `cmake --install` and by CPack: the paths
# the pages name (make.ini, the manual) are those of the prefix being
# installed to, each page is compressed for man, and kmake-os2's page is a
# link to kmake's. Set before: KIVO_MAN_SOURCE, KIVO_MAN_WORK, KIVO_MANDIR,
# KIVO_DATADIR, KIVO_DOCDIR (the last three as GNUInstallDirs gives them).
foreach(dir MANDIR DATADIR DOCDIR)
  if(IS_ABSOLUTE "${KIVO_${dir}}")
    set(full_${dir} "${KIVO_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${KIVO_${dir}}")
  endif()
endforeach()

file(REMOVE_RECURSE "${KIVO_MAN_WORK}")
file(MAKE_DIRECTORY "${KIVO_MAN_WORK}")
set(pages)
foreach(page kmake gendep datemark errmerge kcmd)
  file(READ "${KIVO_MAN_SOURCE}/${page}.1" text)
  string(REPLACE "/usr/share/kivo" "${full_DATADIR}/kivo" text "${text}")
  string(REPLACE "/usr/share/doc/kivo" "${full_DOCDIR}" text "${text}")
  file(WRITE "${KIVO_MAN_WORK}/${page}.1" "${text}")
  execute_process(COMMAND gzip -9n "${KIVO_MAN_WORK}/${page}.1" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${page}.1")
  endif()
  list(APPEND pages "${KIVO_MAN_WORK}/${page}.1.gz")
endforeach()
file(CREATE_LINK kmake.1.gz "${KIVO_MAN_WORK}/kmake-os2.1.gz" SYMBOLIC)
list(APPEND pages "${KIVO_MAN_WORK}/kmake-os2.1.gz")
file(INSTALL ${pages} DESTINATION "${full_MANDIR}/man1")
