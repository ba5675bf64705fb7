#include "vessa/log.h"

#include <cstdio>

#include <glib.h>

namespace vessa {

namespace {

const char* level_name(GLogLevelFlags level) {
    if (level & G_LOG_LEVEL_ERROR)
        return "ERROR";
    if (level & G_LOG_LEVEL_CRITICAL)
        return "CRITICAL";
    if (level & G_LOG_LEVEL_WARNING)
        return "WARNING";
    if (level & G_LOG_LEVEL_MESSAGE)
        return "Message";
    if (level & G_LOG_LEVEL_INFO)
        return "INFO";
    return "DEBUG";
}

GLogWriterOutput write_line(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if ((level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG)) != 0 &&
        g_log_writer_default_would_drop(level, nullptr)) {
        return G_LOG_WRITER_HANDLED;
    }
    const char* domain = nullptr;
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = static_cast<const char*>(fields[i].value);
        } else if (g_strcmp0(fields[i].key, "MESSAGE") == 0) {
            message = static_cast<const char*>(fields[i].value);
        }
    }
    std::fprintf(stderr, "[Kezo] %s%s%s: %s\n", domain ? domain : "", domain ? "-" : "",
                 level_name(level), message ? message : "");
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void install_log_writer() {
    g_log_set_writer_func(&write_line, nullptr, nullptr);
}

}  // namespace vessa
