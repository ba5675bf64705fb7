#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vessa/application.h"

namespace vessa {

// Called in the running instance, on the main thread, when the program is
// launched again; the second launch then ends.
using SecondInstanceHandler =
    std::function<void(App&, const std::vector<std::string>& arguments, const std::string& cwd)>;

// One instance per user session, by the application identifier on the
// session bus.
Plugin single_instance_plugin(SecondInstanceHandler on_second_instance);

}  // namespace vessa
