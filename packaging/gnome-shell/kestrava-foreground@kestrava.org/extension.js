// Tells the Kestrava monitor which process owns the focused window, on every focus change.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class KestravaForeground extends Extension {
    enable() {
        this._report = () => {
            const window = global.display.focus_window;
            const pid = window ? window.get_pid() : 0;
            Gio.DBus.session.call('org.kestrava.Ostrum', '/Foreground', 'org.kestrava.Foreground', 'Activated',
                new GLib.Variant('(x)', [pid > 0 ? pid : 0]), null, Gio.DBusCallFlags.NO_AUTO_START, -1,
                null, null);
        };
        this._focusHandler = global.display.connect('notify::focus-window', this._report);
        this._report();
    }

    disable() {
        global.display.disconnect(this._focusHandler);
        this._focusHandler = null;
        this._report = null;
    }
}
