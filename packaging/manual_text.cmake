# Renders the manual page PAGE as the text file TEXT for Windows users, with groff (GROFF): one
# long page, as man shows it, in plain characters without bold or underlining, and without words
# hyphenated at line ends, so that a search in an editor finds each word. The text is UTF-8 with
# a byte-order mark, by which Windows editors tell UTF-8, and its lines end with CR LF.
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rHY=0 ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE problems RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT problems STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} (${status}): ${problems}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${TEXT} "${byte_order_mark}${text}")
