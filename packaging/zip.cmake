# Makes the Windows .zip of the files that cpack has put in place, with Info-ZIP's zip: the
# members in the order of their names, each with its mode and the time SOURCE_DATE_EPOCH
# (source_date_epoch.cmake), and no user, group or further times (-X), so that the same files
# give the same bytes.
find_program(ZIP zip)
if(NOT ZIP)
  message(FATAL_ERROR "The .zip is made with Info-ZIP's zip (Debian's package zip): not found")
endif()
# A .zip holds local times: in UTC, whatever the packager's time zone.
set(ENV{TZ} UTC0)
file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE ${CPACK_TEMPORARY_DIRECTORY}
     ${CPACK_TEMPORARY_DIRECTORY}/*)
list(SORT members)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  string(TIMESTAMP time "%Y%m%d%H%M.%S" UTC)  # SOURCE_DATE_EPOCH's, not the clock's
  execute_process(COMMAND touch -t ${time} ${members}
                  WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
endif()
set(package ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
file(REMOVE ${package})
execute_process(COMMAND ${ZIP} -X -q ${package} ${members}
                WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${package})
