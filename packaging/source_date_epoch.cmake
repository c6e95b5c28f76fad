# Read by cpack before it makes a package: the time of the package's files is SOURCE_DATE_EPOCH,
# cpack's own when its environment sets it, else the one that the build tree was configured with
# (CMakeLists.txt here). CPack gives it to the files in the archives it writes, and strip, which
# cpack runs on the programs, writes it into the Windows program's header.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "" AND CPACK_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_SOURCE_DATE_EPOCH})
endif()
