# A virtual X screen for driving VOZ as a cashier does: sourced by
# scripts/screenshots, scripts/newcomer and the screen tests. Keys go through
# the X server (xdotool) to whichever window has the keyboard; the pointer
# rests in a corner, so nothing is typed into a window only because the
# pointer is over it (on a bare X screen keys go to the window under the
# pointer unless a window takes the keyboard).
#
#   x_inicia [sim|nao]     a new X server on a free display (DISPLAY is set),
#                          with the openbox window manager or without one;
#                          false when no X server can be started
#   x_encerra              ends what x_inicia and x_inicia_voz started
#   x_ponteiro_no_canto    the pointer to the bottom right corner, kept there
#   x_inicia_voz DEMO LOG  starts DEMO/VOZ on it
#   x_espera CMD...        runs CMD until it succeeds (false after a while)
#   x_espera_programa      waits for a window of VOZ's (the login has no title)
#   x_espera_janela T      waits for a window titled T (false after a while)
#   x_espera_fim_janela T  waits until no window is titled T
#   x_espera_foco ID       waits until the window ID has the keyboard
#   x_janela_foco          the window with the keyboard (its id)
#   x_principal            the sale screen's window (VOZ, the screen's width)
#   teclas K...            each key, then a pause for the screen to answer
#   texto TEXTO            the text typed

X_PIDS=()
X_ESPERA=${X_ESPERA:-30}  # seconds a step may take on a busy machine

x_inicia() {
  local wm=${1:-nao} arq
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null || return 1
  arq=$(mktemp)
  # The server picks a free display and writes its number.
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$arq" >/dev/null 2>&1 &
  X_PIDS+=($!)
  local i
  for i in $(seq 100); do
    [ -s "$arq" ] && break
    sleep 0.1
  done
  if [ ! -s "$arq" ]; then
    rm -f "$arq"
    return 1
  fi
  export DISPLAY=:$(tr -d '\n' <"$arq")
  rm -f "$arq"
  if [ "$wm" = sim ]; then
    command -v openbox >/dev/null || return 1
    openbox >/dev/null 2>&1 &
    X_PIDS+=($!)
    # Ready once it names itself on the root window.
    for i in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  fi
  x_ponteiro_no_canto
}

# The pointer to the bottom right corner, away from every window. The server
# puts it back in the middle (over a centred window) when the client that
# moved it goes, so that client stays until x_encerra.
x_ponteiro_no_canto() {
  xdotool mousemove 1023 767 sleep 1000000 >/dev/null 2>&1 &
  X_PIDS+=($!)
  local i
  for i in $(seq 50); do
    [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1-2)" = "x:1023 y:767" ] && return 0
    sleep 0.1
  done
  return 1
}

x_encerra() {
  local p
  for p in "${X_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  # VOZ closes its tables on the way out; it is not waited for long.
  for p in "${X_PIDS[@]}"; do
    for _ in $(seq 30); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null
  done
  X_PIDS=()
}

x_inicia_voz() {
  local demo=$1 log=$2
  (cd "$demo" && QT_QPA_PLATFORM=xcb exec ./VOZ) >"$log" 2>&1 &
  X_PIDS+=($!)
}

# The visible windows titled exactly T.
x_janelas() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
x_ha_janela() { [ -n "$(x_janelas "$1")" ]; }
x_sem_janela() { [ -z "$(x_janelas "$1")" ]; }
x_ha_programa() { [ -n "$(xdotool search --onlyvisible --classname '^VOZ$' 2>/dev/null)" ]; }
x_janela_foco() { xdotool getwindowfocus 2>/dev/null; }
x_foco_em() { [ "$(x_janela_foco)" = "$1" ]; }

# Runs the command until it succeeds; false after X_ESPERA seconds.
x_espera() {
  local i
  for i in $(seq $((X_ESPERA * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

x_espera_programa() { x_espera x_ha_programa; }
x_espera_janela() { x_espera x_ha_janela "$1"; }
x_espera_fim_janela() { x_espera x_sem_janela "$1"; }
x_espera_foco() { x_espera x_foco_em "$1"; }

x_principal() {
  local w
  for w in $(x_janelas VOZ); do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 1024x' && echo "$w" && return 0
  done
  return 1
}

teclas() {
  local k
  for k in "$@"; do
    xdotool key --delay 40 "$k"
    sleep 0.3
  done
}

texto() {
  xdotool type --delay 40 "$1"
  sleep 0.3
}
