/*
 * Builds GDK events by hand and dispatches them synchronously to the web view's widget. send_key
 * and send_button fill in an event, attach the matching device of the default seat and pass it to
 * deliver, which also frees it. The view must be realized first, because the events carry its
 * GdkWindow.
 */
#pragma once

// Key and button events for a web view as the window system delivers them: GTK hands
// them to the view, and the page sees trusted events.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kezo::testing {

inline GdkSeat* seat() {
    return gdk_display_get_default_seat(gdk_display_get_default());
}

// Takes ownership of the event. Freeing it also drops its window reference, which is why the
// senders take one with g_object_ref.
inline void deliver(WebKitWebView* view, GdkEvent* event) {
    gtk_widget_event(GTK_WIDGET(view), event);
    gdk_event_free(event);
}

inline void send_key(WebKitWebView* view, guint keyval, GdkEventType type, guint state) {
    GtkWidget* widget = GTK_WIDGET(view);
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state;
    g_autofree GdkKeymapKey* keys = nullptr;
    gint n = 0;
    // A keyval may sit on several keys; the first entry supplies the hardware code and group. With
    // no entry both stay zero.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &n) &&
        n > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat()));
    deliver(view, event);
}

inline void press(WebKitWebView* view, guint keyval, guint state = 0) {
    send_key(view, keyval, GDK_KEY_PRESS, state);
    send_key(view, keyval, GDK_KEY_RELEASE, state);
}

// A button press or release at (x, y) in the view.
inline void send_button(WebKitWebView* view, GdkEventType type, guint button, double x, double y) {
    GtkWidget* widget = GTK_WIDGET(view);
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    // A widget without a window of its own shares its parent's, so the point is shifted by the
    // allocation: with the view at (0, 40), (10, 10) becomes (10, 50).
    if (!gtk_widget_get_has_window(widget)) {
        x += box.x;
        y += box.y;
    }
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = button;
    // GDK reports the state just before the event: no button is down at a press, while the release
    // of button 3 still carries GDK_BUTTON3_MASK.
    event->button.state =
        type == GDK_BUTTON_RELEASE ? (button == 3 ? GDK_BUTTON3_MASK : GDK_BUTTON1_MASK) : 0;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat()));
    deliver(view, event);
}

}  // namespace kezo::testing
