// Tells the Kestrava monitor which process owns the window in front, on every activation.
// Plasma 6 names the signal windowActivated and the window activeWindow; Plasma 5 says client.
(function () {
    function report(window) {
        callDBus("org.kestrava.Ostrum", "/Foreground", "org.kestrava.Foreground", "Activated",
                 window ? window.pid : 0);
    }
    var activated = workspace.windowActivated || workspace.clientActivated;
    activated.connect(report);
    report(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);
})();
