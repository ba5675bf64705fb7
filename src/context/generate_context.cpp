/*
 * Assembles the context the application is built from, and stops the process when the version, the
 * permission tables or the thread fail, so a caller gets a complete context or none.
 * generate_context_on_thread moves the asset table to a separate thread, where generate_context
 * joins it with the configuration, package data, icons and permission tables. The result comes
 * back through a local optional.
 */
#include "context/generate_context.h"

#include <memory>
#include <optional>

#include "context/built_in.h"
#include "context/context_thread.h"
#include "context/permissions.h"
#include "util/stop.h"

namespace kezo {

vessa::AppConfig app_config_literal() {
    vessa::AppConfig config;
    config.product_name = "ombel-hollen";
    config.main_binary_name = "kezo-ombel-hollen";
    config.version = "1.0.0";
    config.identifier = "com.kezo.a0a8705";
    config.frontend_dist = "../dist";
    config.global_page_api = false;
    config.bundle_icons = {"png/ombel-hollen_512.png"};
    // setup_app removes the tray by the id kezo-tray, so a new id has to be changed there too.
    config.tray_icon = vessa::TrayIconConfig{"kezo-tray", "png/vorple_512.png"};
    return config;
}

vessa::Context generate_context(vessa::AssetTable assets) {
    vessa::Context context;
    context.app_config = app_config_literal();
    context.assets = std::make_shared<const vessa::AssetTable>(std::move(assets));
    context.package_info.name = "ombel-hollen";
    // The same version literal stands in app_config_literal; the two have to be changed together.
    kezo::Result<vessa::Version> version = vessa::parse_version("1.0.0");
    if (!version) {
        stop_abnormally("invalid package version: " + version.error());
    }
    context.package_info.version = std::move(version).value();
    context.default_window_icon = context::built_in_window_icon();
    context.package_info.authors = "The Kezo developers";
    context.package_info.description = "\xE2\x9B\xB7\xEF\xB8\x8F A small native home for web pages";
    context.package_info.module_name = "kezo";
    context.tray_image = context::built_in_tray_icon();
    kezo::Result<vessa::PermissionTables> tables = build_permission_tables();
    if (!tables) {
        stop_abnormally("invalid permission tables: " + tables.error());
    }
    context.permission_tables =
        std::make_shared<vessa::PermissionTables>(std::move(tables).value());
    return context;
}

vessa::Context context_creation_thread_body(vessa::AssetTable assets) {
    return generate_context(std::move(assets));
}

// The lambda fills this frame's optional by reference, which holds only because the call waits for
// the thread to finish before returning.
vessa::Context generate_context_on_thread(vessa::AssetTable assets) {
    std::optional<vessa::Context> context;
    const bool ran = run_on_context_thread(
        [&] { context.emplace(context_creation_thread_body(std::move(assets))); });
    if (!ran) {
        stop_abnormally("unable to create thread with 8MiB stack");
    }
    return std::move(*context);
}

}  // namespace kezo
