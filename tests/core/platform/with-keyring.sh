#!/bin/sh
# Runs a command against an unlocked gnome-keyring of its own. Start it inside
# dbus-run-session, which gives it a private session bus and ends that bus after:
#   dbus-run-session -- sh with-keyring.sh LOGFILE COMMAND...
# The daemon writes to LOGFILE, not to the test output, and is stopped by its id.
log=$1
shift
printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
daemon=$!
# Wait until the daemon owns the Secret Service name, so the bus does not start another.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
        kill "$daemon" 2>/dev/null
        echo "gnome-keyring-daemon did not start; see $log" >&2
        exit 1
    fi
    sleep 0.1
done
"$@"
status=$?
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
exit "$status"
