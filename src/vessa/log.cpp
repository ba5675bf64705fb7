#include "vessa/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include <glib.h>

namespace vessa {

namespace {

// Interned, so a reader on any thread never sees a freed text.
std::atomic<const char*> current_prefix{""};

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
    std::fprintf(stderr, "%s%s%s%s: %s\n", log_prefix(), domain ? domain : "", domain ? "-" : "",
                 level_name(level), message ? message : "");
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void set_log_prefix(const char* prefix) {
    current_prefix.store(g_intern_string(prefix ? prefix : ""));
}

const char* log_prefix() {
    return current_prefix.load();
}

void log_line(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    g_autofree char* text = g_strdup_vprintf(format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "%s%s\n", log_prefix(), text);
}

void install_log_writer(const char* prefix) {
    set_log_prefix(prefix);
    g_log_set_writer_func(&write_line, nullptr, nullptr);
}

}  // namespace vessa
