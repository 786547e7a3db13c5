/*
 * Supplies the shell script as a fixed string; the script polls kill -0 every 0.3 seconds until
 * the program's process is gone, and refuses to act unless the new folder exists and the
 * installation's name ends in .app.
 */
#include "core/updates/SwapScript.h"

namespace postwick::updates {

std::string_view swapScript()
{
    return R"(#!/bin/sh
PID="$1"; INSTALLED="$2"; NEWAPP="$3"; STAGE="$4"
while kill -0 "$PID" 2>/dev/null; do sleep 0.3; done
[ -d "$NEWAPP" ] || exit 1
case "$INSTALLED" in *.app) ;; *) exit 1 ;; esac
OLD="$INSTALLED.old-$$"
if ! mv -T "$INSTALLED" "$OLD"; then
    "$INSTALLED/bin/postwick" --update-failed </dev/null >/dev/null 2>&1 &
    exit 1
fi
if ! mv -T "$NEWAPP" "$INSTALLED"; then
    mv -T "$OLD" "$INSTALLED"
    "$INSTALLED/bin/postwick" --update-failed </dev/null >/dev/null 2>&1 &
    exit 1
fi
rm -rf "$OLD" "$STAGE"
sleep 0.3
"$INSTALLED/bin/postwick" </dev/null >/dev/null 2>&1 &
)";
}

} // namespace postwick::updates
