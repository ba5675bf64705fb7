# Install rules and the DEB and RPM packages, from the application
# configuration read by shell_config.cmake.
set(desktop_entry ${PROJECT_SOURCE_DIR}/${KEZO_DESKTOP_TEMPLATE})
set(bundle_icon ${PROJECT_SOURCE_DIR}/${KEZO_BUNDLE_ICON})
get_filename_component(desktop_name ${desktop_entry} NAME)

# The icon theme folder is named after the picture's size, read from the PNG header.
file(READ ${bundle_icon} png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${png_size} 0 8 png_width)
string(SUBSTRING ${png_size} 8 8 png_height)
math(EXPR png_width "0x${png_width}")
math(EXPR png_height "0x${png_height}")
set(icon_dir share/icons/hicolor/${png_width}x${png_height}/apps)

install(TARGETS kezo-ombel-hollen RUNTIME DESTINATION bin)
install(FILES ${desktop_entry} DESTINATION share/applications RENAME ${desktop_name})
install(FILES ${bundle_icon} DESTINATION ${icon_dir} RENAME ${KEZO_BINARY_NAME}.png)

set(CPACK_GENERATOR "DEB;RPM")
set(CPACK_PACKAGE_NAME ${KEZO_PRODUCT_NAME})
set(CPACK_PACKAGE_VERSION ${KEZO_APP_VERSION})
set(CPACK_PACKAGE_VENDOR "Kezo")
set(CPACK_PACKAGE_CONTACT "Kezo <kezo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KEZO_PRODUCT_NAME}: a desktop application built with Kezo")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

list(JOIN KEZO_DEB_DEPENDS ", " deb_depends)
set(CPACK_DEBIAN_PACKAGE_NAME ${KEZO_PRODUCT_NAME})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${deb_depends}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

list(JOIN KEZO_RPM_DEPENDS ", " rpm_depends)
set(CPACK_RPM_PACKAGE_NAME ${KEZO_PRODUCT_NAME})
set(CPACK_RPM_PACKAGE_REQUIRES "${rpm_depends}")
set(CPACK_RPM_PACKAGE_LICENSE "Proprietary")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# The dependencies are the configuration's; the icon folders belong to the icon theme.
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/${png_width}x${png_height} /usr/${icon_dir})

include(CPack)
