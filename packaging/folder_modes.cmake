# Run by cpack on the files that it has put in place, before it packs them: every folder has the
# mode rwxr-xr-x, whatever the umask under which it was made, the top one too (the .deb's "./").
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(entry IN ITEMS ${CPACK_TEMPORARY_INSTALL_DIRECTORY} LISTS entries)
  if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
    file(CHMOD ${entry} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                              GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
