# A virtual screen of one's own for scripts/run: sourced by it. Nothing in use
# is shared; each function starts a server in the background and sets its
# process id and what it took.
#   tela_livre :N     starts Xvfb on the first free display from :N on: TELA,
#                     XPID (TELA_LOG its output); false when none of the next 64 is
#   vnc_livre :D P    starts x11vnc for display :D on localhost, on the first
#                     free port from P on: PORTA, VPID (VNC_LOG its output)

tela_livre() {
  local n=${1#:} fim pronto
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "scripts/run: \"$1\" is no X display (as :57)" >&2; return 1; }
  TELA_LOG=$(mktemp "${TMPDIR:-/tmp}/voz-xvfb.XXXXXX")
  pronto=$(mktemp "${TMPDIR:-/tmp}/voz-display.XXXXXX")
  for fim in $(seq "$n" $((n + 63))); do
    : >"$pronto"
    # Ready once it writes its number; a display in use makes it end at once.
    Xvfb ":$fim" -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$pronto" >"$TELA_LOG" 2>&1 &
    XPID=$!
    while kill -0 "$XPID" 2>/dev/null && [ ! -s "$pronto" ]; do sleep 0.1; done
    if [ -s "$pronto" ]; then
      rm -f "$pronto"
      TELA=:$fim
      return 0
    fi
    wait "$XPID" 2>/dev/null
  done
  XPID=
  rm -f "$pronto"
  return 1
}

vnc_livre() {
  local disp=$1 porta=$2 marca
  VNC_LOG=$(mktemp "${TMPDIR:-/tmp}/voz-x11vnc.XXXXXX")
  marca=$(mktemp "${TMPDIR:-/tmp}/voz-vnc.XXXXXX")
  # x11vnc tries each port from the first on and writes the one it listens on.
  x11vnc -display "$disp" -localhost -autoport "$porta" -forever -shared -nopw -quiet -flag "$marca" \
    >"$VNC_LOG" 2>&1 &
  VPID=$!
  while kill -0 "$VPID" 2>/dev/null && ! grep -q '^PORT=' "$marca"; do sleep 0.1; done
  PORTA=$(sed -n 's/^PORT=//p' "$marca")
  rm -f "$marca"
  [ -n "$PORTA" ] && [ "$PORTA" != 0 ]
}
