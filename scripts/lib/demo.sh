# The demo installation the first time, never a half-made one: sourced by
# scripts/run. prepara_demo FOLDER TOOL makes FOLDER with TOOL (voz-demo)
# unless it holds a finished installation (its VOZ.INI); false, with what to
# do said, when it cannot.
prepara_demo() {
  local demo=$1 ferramenta=$2
  [ -e "$demo/VOZ.INI" ] && return 0
  if [ -d "$demo" ] && [ -n "$(ls -A "$demo")" ]; then
    echo "scripts/run: $demo holds an unfinished demo installation (it has no VOZ.INI)." >&2
    echo "Remove it (rm -rf \"$demo\") and run scripts/run again." >&2
    return 1
  fi
  if ! "$ferramenta" "$demo"; then
    # Its VOZ.INI may be written already: set aside, so that the next run
    # says what to do rather than start VOZ on missing tables.
    [ -e "$demo/VOZ.INI" ] && mv -f "$demo/VOZ.INI" "$demo/VOZ.INI.incompleto"
    echo "scripts/run: the demo installation in $demo failed (see above)." >&2
    echo "Remove it (rm -rf \"$demo\") and run scripts/run again." >&2
    return 1
  fi
}
