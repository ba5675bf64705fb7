#pragma once

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "vessa/result.h"

namespace vessa {

// The indicator library's entry points, found at run time: the program runs
// without the library and loads it only when a tray is wanted.
struct TrayLibrary {
    std::string name;
    void* (*indicator_new)(const char* id, const char* icon_name, int category) = nullptr;
    void (*set_status)(void* indicator, int status) = nullptr;
    void (*set_menu)(void* indicator, GtkMenu* menu) = nullptr;
    void (*set_icon_full)(void* indicator, const char* icon_name,
                          const char* description) = nullptr;
};

// The libraries tried, in order, by their run-time names.
std::vector<std::string> default_tray_library_names();

// Replaces the names tried, for harnesses that need a tray library that is
// not there; call before the first load.
void set_tray_library_names(std::vector<std::string> names);

// Loads the first library that is there, once per process; the error names
// every library tried.
Result<const TrayLibrary*> load_tray_library();

}  // namespace vessa
