# Shell functions the cups-* scripts share (sourced, not run).

# The folder of this test run's scheduler under the root folder: one per ctest process, the
# parent of every fixture and test it starts, so that two runs on one build tree never meet.
run_folder() {
    echo "$1/run-$PPID"
}

# Stops the cupsd started in a state folder, by its pid, and only if that pid still belongs
# to a cupsd running on that folder's configuration.
stop_scheduler() {
    pidfile=$1/cupsd.pid
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if ps -p "$pid" -o args= 2>/dev/null | grep -q -- "$1/conf/cupsd.conf"; then
        kill -TERM "$pid"
        tries=0
        while kill -0 "$pid" 2>/dev/null; do
            tries=$((tries + 1))
            if [ $tries -gt 100 ]; then
                kill -KILL "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.1
        done
    fi
    rm -f "$pidfile" "$1/cups.sock"
}
