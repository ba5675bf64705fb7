#pragma once

// Key events as the window system delivers them to a web view. The view
// must have the keyboard focus of the display, so tests that use them run
// alone.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kezo::testing {

// One key press or release, with modifiers such as GDK_CONTROL_MASK.
inline void send_key(WebKitWebView* view, guint keyval, GdkEventType type,
                     GdkModifierType modifiers = static_cast<GdkModifierType>(0)) {
    GtkWidget* widget = GTK_WIDGET(view);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = modifiers;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) &&
        n > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

inline void press(WebKitWebView* view, guint keyval,
                  GdkModifierType modifiers = static_cast<GdkModifierType>(0)) {
    send_key(view, keyval, GDK_KEY_PRESS, modifiers);
    send_key(view, keyval, GDK_KEY_RELEASE, modifiers);
}

}  // namespace kezo::testing
