# Stages the content folder and generates the asset table and icons from it.
#
# The staged folder ${KEZO_CONTENT_DIR} holds exactly the files of the table:
# every file of dist/ copied as it is, and the files other steps register with
# kezo_add_content (a registered path wins over a dist/ file of the same path).
# Each file is compressed by a step of its own, so they run in parallel and a
# changed file recompresses alone. The table layout depends on the paths only.

function(kezo_stage_dist_files out_paths out_files)
  file(GLOB_RECURSE dist_files LIST_DIRECTORIES false CONFIGURE_DEPENDS
       RELATIVE ${PROJECT_SOURCE_DIR}/dist ${PROJECT_SOURCE_DIR}/dist/*)
  get_property(registered GLOBAL PROPERTY KEZO_CONTENT_PATHS)
  set(paths)
  set(files)
  foreach(relative IN LISTS dist_files)
    list(FIND registered ${relative} already)
    if(NOT already EQUAL -1)
      continue()
    endif()
    set(source ${PROJECT_SOURCE_DIR}/dist/${relative})
    set(staged ${KEZO_CONTENT_DIR}/${relative})
    get_filename_component(staged_dir ${staged} DIRECTORY)
    add_custom_command(
      OUTPUT ${staged}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${staged_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${staged}
      DEPENDS ${source}
      COMMENT "Staging dist/${relative}"
      VERBATIM)
    list(APPEND paths ${relative})
    list(APPEND files ${staged})
  endforeach()
  set(${out_paths} ${paths} PARENT_SCOPE)
  set(${out_files} ${files} PARENT_SCOPE)
endfunction()

# Files left in the staged folder by an earlier configuration are not content.
function(kezo_prune_staged_folder keep)
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${KEZO_CONTENT_DIR}/*)
  foreach(file IN LISTS present)
    list(FIND keep ${file} found)
    if(found EQUAL -1)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()

function(kezo_icon_source png name out_asm)
  set(asm ${CMAKE_BINARY_DIR}/generated/context/${name}.S)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${png})
    add_custom_command(
      OUTPUT ${asm} ${CMAKE_BINARY_DIR}/generated/context/${name}.rgba
      COMMAND assetgen icon ${PROJECT_SOURCE_DIR}/${png} ${asm} ${name}
      DEPENDS assetgen ${PROJECT_SOURCE_DIR}/${png}
      COMMENT "Decoding ${png}"
      VERBATIM)
    set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS
                                ${CMAKE_BINARY_DIR}/generated/context/${name}.rgba)
  else()
    # No picture yet: an empty image, which the context reports as absent.
    message(STATUS "${png} not found: building without it")
    file(CONFIGURE OUTPUT ${asm} CONTENT
"    .section .rodata.kezo_generated,\"a\",@progbits
    .globl ${name}_rgba
    .hidden ${name}_rgba
${name}_rgba:
    .globl ${name}_rgba_end
    .hidden ${name}_rgba_end
${name}_rgba_end:
    .balign 4
    .globl ${name}_size
    .hidden ${name}_size
${name}_size:
    .long 0, 0
    .section .note.GNU-stack,\"\",@progbits
")
  endif()
  set(${out_asm} ${asm} PARENT_SCOPE)
endfunction()

function(kezo_generate_content_table)
  kezo_stage_dist_files(dist_paths dist_files)
  get_property(registered_paths GLOBAL PROPERTY KEZO_CONTENT_PATHS)
  get_property(registered_files GLOBAL PROPERTY KEZO_CONTENT_FILES)
  get_property(registered_targets GLOBAL PROPERTY KEZO_CONTENT_TARGETS)
  set(paths ${dist_paths} ${registered_paths})
  set(files ${dist_files} ${registered_files})
  kezo_prune_staged_folder("${files}")

  set(blob_dir ${CMAKE_BINARY_DIR}/generated/assets)
  file(MAKE_DIRECTORY ${blob_dir} ${CMAKE_BINARY_DIR}/generated/context)
  set(list_text "")
  set(blobs)
  foreach(path file IN ZIP_LISTS paths files)
    string(MD5 name "${path}")
    set(blob ${blob_dir}/${name}.br)
    add_custom_command(
      OUTPUT ${blob}
      COMMAND assetgen compress ${file} ${blob}
      DEPENDS assetgen ${file} ${registered_targets}
      COMMENT "Compressing ${path}"
      VERBATIM)
    string(APPEND list_text "/${path}\t${blob}\n")
    list(APPEND blobs ${blob})
  endforeach()

  # The list of paths and blobs; rewritten only when it changes.
  set(list_file ${blob_dir}/assets.list)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${list_text}")
  set(table_cpp ${CMAKE_BINARY_DIR}/generated/context/asset_table.cpp)
  set(table_asm ${CMAKE_BINARY_DIR}/generated/context/asset_table.S)
  add_custom_command(
    OUTPUT ${table_cpp} ${table_asm}
    COMMAND assetgen table ${list_file} ${table_cpp} ${table_asm}
    DEPENDS assetgen ${list_file}
    COMMENT "Laying out the asset table"
    VERBATIM)
  set_source_files_properties(${table_asm} PROPERTIES OBJECT_DEPENDS "${blobs}")

  kezo_icon_source(${KEZO_BUNDLE_ICON} kezo_window_icon window_icon_asm)
  kezo_icon_source(png/vorple_512.png kezo_tray_icon tray_icon_asm)

  add_library(kezo_content STATIC ${table_cpp} ${table_asm} ${window_icon_asm} ${tray_icon_asm})
  target_include_directories(kezo_content PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kezo_content PUBLIC vessa PRIVATE kezo_warnings)
  target_link_libraries(kezo_context PUBLIC kezo_content)
endfunction()
