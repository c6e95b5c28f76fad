# Makes the .deb of the files that cpack has put in place, with dpkg-deb: the control file is
# control.in, filled in here; the files are owned by root (--root-owner-group), in dpkg-deb's
# order (by name, links last), each with the time SOURCE_DATE_EPOCH (source_date_epoch.cmake), and
# dpkg-deb gives the package's own three members fixed modes. So the same files give the same
# bytes, whatever the packager's umask and file system.
foreach(tool IN ITEMS dpkg dpkg-deb dpkg-shlibdeps)
  string(MAKE_C_IDENTIFIER ${tool} variable)
  find_program(${variable} ${tool})
  if(NOT ${variable})
    message(FATAL_ERROR "The .deb is made with Debian's ${tool} (packages dpkg and dpkg-dev): "
                        "not found")
  endif()
endforeach()
# CPack puts each component in a folder of its own: the package's root holds them all.
set(root ${CPACK_TOPLEVEL_DIRECTORY}/root)
file(REMOVE_RECURSE ${root})
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  execute_process(COMMAND cp -a ${CPACK_TEMPORARY_DIRECTORY}/${component}/. ${root}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Installed-Size in KiB, counted as Debian's dpkg-gencontrol counts it, from what the package
# installs and not from the blocks that the file system gives it: a file or link counts its size
# rounded up to whole KiB, a folder (the top one too) 1.
set(installed_size 1)
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${root}/*)
list(SORT entries)
set(files)
foreach(entry IN LISTS entries)
  if(IS_SYMLINK ${entry})
    file(READ_SYMLINK ${entry} target)
    string(LENGTH "${target}" size)
  elseif(IS_DIRECTORY ${entry})
    math(EXPR installed_size "${installed_size} + 1")
    continue()
  else()
    file(SIZE ${entry} size)
    list(APPEND files ${entry})
  endif()
  math(EXPR installed_size "${installed_size} + (${size} + 1023) / 1024")
endforeach()

file(MAKE_DIRECTORY ${root}/DEBIAN)
# The C library's version that the programs need, from dpkg-shlibdeps, which wants a debian/control
# in its working folder and the programs in a folder with the package's DEBIAN.
set(programs)
foreach(file IN LISTS files)
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND programs ${file})
  endif()
endforeach()
# CPack has stripped the programs; like Debian's dh_strip, take away the compilers' names too.
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_OBJCOPY_EXECUTABLE} --remove-section=.comment
                          --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(scratch ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${scratch}/debian)
file(TOUCH ${scratch}/debian/control)
execute_process(COMMAND ${dpkg_shlibdeps} -O ${programs} WORKING_DIRECTORY ${scratch}
                OUTPUT_VARIABLE substitution OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "^shlibs:Depends=" "" shared_library_depends "${substitution}")
execute_process(COMMAND ${dpkg} --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

configure_file(${CMAKE_CURRENT_LIST_DIR}/control.in ${root}/DEBIAN/control @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/conffiles ${root}/DEBIAN/conffiles COPYONLY)
set(md5sums)
foreach(file IN LISTS files)
  file(MD5 ${file} md5)
  file(RELATIVE_PATH path ${root} ${file})
  string(APPEND md5sums "${md5}  ${path}\n")
endforeach()
file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
file(CHMOD ${root} ${root}/DEBIAN DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                                         GROUP_READ GROUP_EXECUTE WORLD_READ
                                                         WORLD_EXECUTE)
file(CHMOD ${root}/DEBIAN/control ${root}/DEBIAN/conffiles ${root}/DEBIAN/md5sums
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  # dpkg-deb only lowers later times to SOURCE_DATE_EPOCH: every entry takes it.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${root}/*)
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${root} ${entries}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
set(package ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION})
string(APPEND package _${architecture}.deb)
execute_process(COMMAND ${dpkg_deb} --root-owner-group --build ${root} ${package}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${package})
