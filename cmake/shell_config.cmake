# The configuration the program is built from: the builder's generated
# folder .kezo/ when a build workspace has one, else the templates at the
# root. Paths inside the application configuration are relative to the root.
set(KEZO_GENERATED_DIR ${PROJECT_SOURCE_DIR}/.kezo)

function(kezo_config_file out name)
  if(EXISTS ${KEZO_GENERATED_DIR}/${name})
    set(${out} ${KEZO_GENERATED_DIR}/${name} PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_SOURCE_DIR}/${name} PARENT_SCOPE)
  endif()
endfunction()

kezo_config_file(KEZO_KEZO_JSON kezo.json)
kezo_config_file(KEZO_VESSA_JSON vessa.json)
# Only a generated folder has a custom page script; without one it is empty,
# and an empty script injects nothing.
if(EXISTS ${KEZO_GENERATED_DIR}/custom.js)
  set(KEZO_USER_SCRIPT ${KEZO_GENERATED_DIR}/custom.js)
else()
  set(KEZO_USER_SCRIPT ${CMAKE_BINARY_DIR}/generated/no_user_script.js)
  file(CONFIGURE OUTPUT ${KEZO_USER_SCRIPT} CONTENT "")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KEZO_VESSA_JSON})

file(READ ${KEZO_VESSA_JSON} kezo_vessa_text)

function(kezo_vessa_string out)
  string(JSON value ERROR_VARIABLE error GET "${kezo_vessa_text}" ${ARGN})
  if(error)
    message(FATAL_ERROR "${KEZO_VESSA_JSON}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A list of strings in the configuration, empty when it is absent.
function(kezo_vessa_list out)
  set(items)
  string(JSON count ERROR_VARIABLE error LENGTH "${kezo_vessa_text}" ${ARGN})
  if(NOT error AND count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON item GET "${kezo_vessa_text}" ${ARGN} ${index})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

kezo_vessa_string(KEZO_PRODUCT_NAME productName)
kezo_vessa_string(KEZO_APP_VERSION version)
kezo_vessa_string(KEZO_BINARY_NAME mainBinaryName)
kezo_vessa_string(KEZO_BUNDLE_ICON bundle icon 0)
kezo_vessa_string(KEZO_DESKTOP_TEMPLATE bundle linux deb desktopTemplate)
kezo_vessa_list(KEZO_DEB_DEPENDS bundle linux deb depends)
kezo_vessa_list(KEZO_RPM_DEPENDS bundle linux rpm depends)
