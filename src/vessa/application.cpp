#include "vessa/application.h"

#include <cstdio>
#include <cstdlib>

#include <glib-unix.h>

namespace vessa {

Builder& Builder::plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

std::vector<std::string> Builder::plugin_names() const {
    std::vector<std::string> names;
    for (const Plugin& plugin : plugins_) {
        names.push_back(plugin.name);
    }
    return names;
}

kezo::Result<std::unique_ptr<App>> Builder::build(AppConfig config, Context context) {
    if (!g_application_id_is_valid(config.identifier.c_str())) {
        return kezo::failure<std::unique_ptr<App>>("invalid application identifier `" +
                                                   config.identifier + "`");
    }
    // Uniqueness is the single-instance plug-in's business; without it every
    // launch is a process of its own.
    auto application = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(config.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    if (!application) {
        return kezo::failure<std::unique_ptr<App>>("the GTK application could not be created");
    }
    return std::unique_ptr<App>(new App(std::move(config), std::move(context),
                                        std::move(application), std::move(plugins_),
                                        std::move(setup_)));
}

App::App(AppConfig config, Context context, GObjectPtr<GtkApplication> application,
         std::vector<Plugin> plugins, SetupHook setup)
    : config_(std::move(config)),
      context_(std::move(context)),
      application_(std::move(application)),
      plugins_(std::move(plugins)),
      setup_(std::move(setup)) {
    g_signal_connect(application_.get(), "startup", G_CALLBACK(&App::on_startup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(&App::on_activate), this);
}

App::~App() {
    for (guint source : signal_sources_) {
        g_source_remove(source);
    }
    g_signal_handlers_disconnect_by_data(application_.get(), this);
}

void App::on_startup(GApplication*, gpointer self) {
    static_cast<App*>(self)->start();
}

void App::on_activate(GApplication*, gpointer) {}

gboolean App::on_quit_signal(gpointer self) {
    App* app = static_cast<App*>(self);
    if (app->on_event_) {
        app->on_event_(*app, RunEvent::ExitRequested);
    }
    app->exit(0);
    return G_SOURCE_CONTINUE;
}

void App::start() noexcept {
    if (started_) {
        return;
    }
    started_ = true;
    // The application lives until it is told to end, windows or not.
    g_application_hold(G_APPLICATION(application_.get()));
    signal_sources_.push_back(g_unix_signal_add(SIGTERM, &App::on_quit_signal, this));
    signal_sources_.push_back(g_unix_signal_add(SIGINT, &App::on_quit_signal, this));
    for (Plugin& plugin : plugins_) {
        kezo::Status status = plugin.setup ? plugin.setup(*this) : kezo::success();
        if (!status) {
            std::fprintf(stderr, "[Kezo] Failed to set up the %s plug-in: %s\n",
                         plugin.name.c_str(), status.error().c_str());
            exit(1);
            return;
        }
    }
    if (setup_) {
        kezo::Status status = setup_(*this);
        if (!status) {
            std::fprintf(stderr, "[Kezo] Setup failed: %s\n", status.error().c_str());
            exit(1);
            return;
        }
    }
    if (on_event_) {
        on_event_(*this, RunEvent::Ready);
    }
}

void App::exit(int code) {
    exit_code_ = code;
    g_application_quit(G_APPLICATION(application_.get()));
}

void App::run(RunEventHandler on_event) {
    on_event_ = std::move(on_event);
    char program[] = "kezo-ombel-hollen";
    char* argv[] = {program, nullptr};
    g_application_run(G_APPLICATION(application_.get()), 1, argv);
    if (on_event_) {
        on_event_(*this, RunEvent::Exit);
    }
    std::fflush(stderr);
    std::exit(exit_code_);
}

}  // namespace vessa
