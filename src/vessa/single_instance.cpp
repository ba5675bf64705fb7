#include "vessa/single_instance.h"

#include "vessa/guarded.h"

namespace vessa {

namespace {

// Lives as long as the application's "command-line" connection, which may
// outlast the App: a launch that arrives after it is gone does nothing.
struct Receiver {
    AppHandle app;
    SecondInstanceHandler handler;
};

void delete_receiver(gpointer data, GClosure*) noexcept {
    delete static_cast<Receiver*>(data);
}

void receive_command_line(GApplicationCommandLine* command_line, Receiver& receiver) {
    // The first instance's own launch arrives here too; only later ones count.
    if (!g_application_command_line_get_is_remote(command_line)) {
        return;
    }
    App* app = receiver.app.get();
    if (app == nullptr) {
        return;
    }
    int argc = 0;
    g_auto(GStrv) argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> arguments(argv, argv + argc);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    receiver.handler(*app, arguments, cwd != nullptr ? cwd : "");
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) noexcept {
    guarded("A second launch",
            [&] { receive_command_line(command_line, *static_cast<Receiver*>(data)); });
    return 0;
}

}  // namespace

Plugin single_instance_plugin(SecondInstanceHandler on_second_instance) {
    Plugin plugin;
    plugin.name = "single-instance";
    plugin.prepare = [handler = std::move(on_second_instance)](App& app) -> Status {
        GApplication* application = G_APPLICATION(app.gtk());
        g_application_set_flags(application, G_APPLICATION_HANDLES_COMMAND_LINE);
        g_signal_connect_data(application, "command-line", G_CALLBACK(&on_command_line),
                              new Receiver{AppHandle(app), handler}, &delete_receiver,
                              static_cast<GConnectFlags>(0));
        return success();
    };
    return plugin;
}

}  // namespace vessa
