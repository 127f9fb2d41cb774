#!/usr/bin/env bash
# scripts/run's demo step against stand-ins of voz-demo: a finished demo is
# kept, a half-made one is never started on and says what to do.
set -uo pipefail
source "$(dirname "$0")/../scripts/lib/demo.sh"
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
falhas=0
confere() {  # what, expected, got
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]" >&2
    falhas=$((falhas + 1))
  fi
}

# Stand-ins: each notes its run, then makes what a real run leaves.
cat >"$raiz/completa" <<'S'
#!/bin/sh
echo x >>"$1.runs"; mkdir -p "$1/dados" && echo ini >"$1/VOZ.INI"
S
cat >"$raiz/parada" <<'S'
#!/bin/sh
echo x >>"$1.runs"; mkdir -p "$1/dados"; exit 130
S
cat >"$raiz/tabelas_falharam" <<'S'
#!/bin/sh
echo x >>"$1.runs"; mkdir -p "$1/dados" && echo ini >"$1/VOZ.INI"; exit 1
S
chmod +x "$raiz"/completa "$raiz"/parada "$raiz"/tabelas_falharam
runs() { [ -e "$1.runs" ] && wc -l <"$1.runs" | tr -d ' ' || echo 0; }

# tool, folder made empty beforehand, first answer, second answer, runs, message of the second
while read -r ferramenta vazia primeira segunda execucoes aviso; do
  d="$raiz/demo-$ferramenta-$vazia"
  [ "$vazia" = sim ] && mkdir -p "$d"
  prepara_demo "$d" "$raiz/$ferramenta" >/dev/null 2>"$d.err1"
  confere "$ferramenta: first" "$primeira" "$?"
  prepara_demo "$d" "$raiz/$ferramenta" >/dev/null 2>"$d.err2"
  confere "$ferramenta: second" "$segunda" "$?"
  confere "$ferramenta: runs" "$execucoes" "$(runs "$d")"
  if [ "$aviso" = "-" ]; then
    confere "$ferramenta: nothing said" "" "$(cat "$d.err2")"
  else
    grep -q "$aviso" "$d.err2" || confere "$ferramenta: message" "$aviso" "$(cat "$d.err2")"
    grep -q "rm -rf \"$d\"" "$d.err2" || confere "$ferramenta: what to do" "rm -rf \"$d\"" "$(cat "$d.err2")"
  fi
done <<'CASOS'
completa nao 0 0 1 -
completa sim 0 0 1 -
parada nao 1 1 1 unfinished
tabelas_falharam nao 1 1 1 unfinished
CASOS

# The failed run's VOZ.INI was set aside, not lost.
confere "set aside" "ini" "$(cat "$raiz/demo-tabelas_falharam-nao/VOZ.INI.incompleto" 2>/dev/null)"
[ "$falhas" -eq 0 ] && echo "demo step: all cases pass"
exit "$falhas"
