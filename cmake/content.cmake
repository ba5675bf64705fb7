# The staged content folder: exactly the files that become the asset table.
# A step that produces a content file writes it to ${KEZO_CONTENT_DIR}/PATH
# and registers it here, with the target that makes it:
#   kezo_add_content(PATH fonts/x.ttf FILE ${KEZO_CONTENT_DIR}/fonts/x.ttf TARGET make_x)
# The asset table is generated from the list once every folder has been read.
function(kezo_add_content)
  cmake_parse_arguments(ARG "" "PATH;FILE;TARGET" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KEZO_CONTENT_PATHS ${ARG_PATH})
  set_property(GLOBAL APPEND PROPERTY KEZO_CONTENT_FILES ${ARG_FILE})
  if(ARG_TARGET)
    set_property(GLOBAL APPEND PROPERTY KEZO_CONTENT_TARGETS ${ARG_TARGET})
  endif()
endfunction()
