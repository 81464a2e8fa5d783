# Sourced by a shell that needs an X server of its own for the end-to-end
# tests (the scripts use xvfb-run, which runs one command; this gives the
# calling shell a DISPLAY instead): start_xvfb starts Xvfb on a free display,
# exports DISPLAY, and stops the server when the calling shell exits.

# start_xvfb [extra Xvfb arguments...]
start_xvfb() {
  local fifo_dir
  fifo_dir=$(mktemp -d)
  # -noreset: the server would otherwise reset whenever its last client leaves
  # and refuse a client that connects during the reset.
  Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset "$@" 3>"$fifo_dir/display" \
    >"$fifo_dir/log" 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true' EXIT
  # Xvfb writes the display number once it accepts clients; give it 20 s.
  local waited=0
  until grep -q '^[0-9]' "$fifo_dir/display" 2>/dev/null; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$waited" -ge 200 ]; then
      echo "xvfb: the X server did not start" >&2
      cat "$fifo_dir/log" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$(head -n 1 "$fifo_dir/display")"
  rm -rf "$fifo_dir"
  echo "xvfb: X server on display $DISPLAY"
}
