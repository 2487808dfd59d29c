#!/bin/sh
# The tests' xvfb-run keeps its server as it is when the last client leaves. A server that resets
# there cuts off a client connecting during the reset (a test process died of SIGPIPE), and it
# drops what the clients left on the root window: a property set by one client and read by the
# next, with no client between them, tells the two apart.
set -u
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "XvfbRunCheck: $*" >&2; exit 1; }

# shellcheck disable=SC2016 # expanded inside the display's shell
out=$("$here/xvfb/xvfb-run" -a sh -c '
    xprop -root -f KVORN_XVFB_CHECK 8s -set KVORN_XVFB_CHECK kept || exit 3
    # The reset follows the last client at once; give it time to happen.
    sleep 1
    xprop -root KVORN_XVFB_CHECK
') || fail "the display's commands failed: $out"
case "$out" in
    *'"kept"'*) ;;
    *) fail "the root property was dropped after the last client left (the server reset): $out" ;;
esac

echo "XvfbRunCheck: passed"
