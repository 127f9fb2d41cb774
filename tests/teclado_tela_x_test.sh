#!/usr/bin/env bash
# The keyboard through the real screen: VOZ on a virtual X server, once with
# a window manager (openbox) and once without, the pointer in a corner. After
# every box inside the payment dialog and after the dialog itself, the window
# it came from has the keyboard again, and the keys typed next act there:
#   1. a close with a short payment, the question answered "Sim": the sale
#      screen takes the next sale's keys, its items reach the printer;
#   2. inside "Pagamento", the short-payment question answered "Não" and the
#      box "Valor informado já atingiu o valor total do pedido!": Tab, the
#      arrows and Enter still work the grid and the pages.
# Usage: teclado_tela_x_test.sh BIN_DIR (the program folder of a build).
set -uo pipefail
bin=$1
fonte=$(cd "$(dirname "$0")/.." && pwd)
source "$fonte/scripts/lib/tela_x.sh"
raiz=$(mktemp -d)
trap 'x_encerra; rm -rf "$raiz"' EXIT
falhas=0
fotos=${TMPDIR:-/tmp}/teclado_tela_x.$$
falha() {
  falhas=$((falhas + 1))
  echo "FAIL ($ambiente): $*" >&2
  # The screen as it stood, for whoever reads the failure.
  if command -v import >/dev/null && mkdir -p "$fotos"; then
    import -display "$DISPLAY" -window root "$fotos/falha-$falhas.png" 2>/dev/null && echo "  screen: $fotos/falha-$falhas.png" >&2
  fi
}

rolo() { cat "$demo/ECF/MP20FI32.roll" 2>/dev/null; }
# The items the printer was sent (its call journal).
itens() { grep -c '|09|.*ARROZ BRANCO' "$demo/ECF/MP20FI32.journal" 2>/dev/null; }
tem_itens() { [ "$(itens)" -ge "$1" ] 2>/dev/null; }

# The window with the keyboard is the box titled T; its key K is pressed.
responde() {  # TITLE KEY
  local janela
  x_espera_janela "$1" || { falha "no box \"$1\""; return 1; }
  janela=$(x_janelas "$1" | head -1)
  x_espera_foco "$janela" || { falha "the box \"$1\" has not the keyboard"; return 1; }
  teclas "$2"
}

# A box titled as the program is, over the sale screen.
caixa_sobre_a_tela() { x_janelas VOZ | grep -vxq "$principal"; }

# The keyboard is back on the sale screen.
na_tela() {  # what came before
  x_espera_foco "$principal" || { falha "after $1 the sale screen has not the keyboard (focus: $(x_janela_foco))"; return 1; }
}

# Header, the customer without a CPF ("Não"), two of the demo's rice: the
# sale's keys on the sale screen, its item the printer's item number N.
abre_venda() {  # N
  teclas Return
  responde Aviso Escape || return 1
  na_tela "the CPF question" || return 1
  texto 7890011000013
  teclas Return Return Return
  texto 2
  teclas Return
  x_espera tem_itens "$1" || { falha "the item typed on the sale screen never reached the printer (items sent: $(itens))"; return 1; }
}

# The sale's total, 10,00 received on the screen, "Confirma fechar a venda?" Sim.
paga_dez() {
  teclas Return
  texto 10
  teclas Return
  responde "Confirmação" Return || return 1
  x_espera_janela Pagamento || { falha "no payment dialog"; return 1; }
  pagamento=$(x_janelas Pagamento | head -1)
  x_espera_foco "$pagamento" || { falha "the payment dialog has not the keyboard"; return 1; }
}

cenario() {  # WITH_WM
  ambiente="window manager: $1"
  demo=$raiz/demo-$1
  "$bin/voz-demo" "$demo" >"$raiz/demo-$1.log" 2>&1 || { falha "voz-demo failed"; return; }
  if ! x_inicia "$1"; then
    echo "SKIP: no X server could be started (Xvfb, openbox and xdotool: scripts/setup installs them)"
    exit 77
  fi
  x_inicia_voz "$demo" "$raiz/voz-$1.log"
  x_espera_programa || { falha "VOZ did not start: $(cat "$raiz/voz-$1.log")"; return; }
  # The password field shows once the tables are ready.
  sleep 3
  texto 1234
  teclas Return
  x_espera x_principal >/dev/null || { falha "no sale screen after the login"; return; }
  principal=$(x_principal)
  na_tela "the login" || return
  # Seller, condition 1 ("A VISTA"); the customer's Enter opens the sale.
  teclas Return
  texto 1
  teclas Return
  abre_venda 1 || return

  # 1. The short payment, the question answered "Sim".
  paga_dez || return
  teclas Tab Return
  responde "Confirmação" Return || return
  x_espera_fim_janela Pagamento || { falha "the sale paid short was not recorded"; return; }
  na_tela "the short payment's question" || return
  abre_venda 2 || return

  # 2. The boxes inside the payment dialog.
  paga_dez || return
  teclas Tab Return
  responde "Confirmação" Escape || return
  x_espera_foco "$pagamento" || { falha "after the short-payment question the payment dialog has not the keyboard (focus: $(x_janela_foco))"; return; }
  # Back to the grid, four columns right ("PIX"), the rest received there.
  teclas shift+Tab Right Right Right Right Return
  texto 46,58
  # Received; the empty amount goes back to the grid; paid in full, the
  # column refuses another amount with a box.
  teclas Return Return Return
  local caixa
  x_espera caixa_sobre_a_tela || { falha "no box \"Valor informado já atingiu o valor total do pedido!\" (were the arrows and the PIX page reached?)"; return; }
  caixa=$(x_janelas VOZ | grep -vx "$principal" | head -1)
  x_espera_foco "$caixa" || { falha "the box has not the keyboard"; return; }
  teclas Return
  x_espera_foco "$pagamento" || { falha "after the box the payment dialog has not the keyboard (focus: $(x_janela_foco))"; return; }
  teclas Tab Return
  x_espera_fim_janela Pagamento || { falha "OK on the payment dialog did not close the sale paid in full"; return; }
  rolo | sed -n '/COO:000002/,$p' | grep -c "CONVENIO" >/dev/null && falha "coupon 2 was not paid in full: $(rolo | sed -n '/COO:000002/,$p')"
  na_tela "the payment dialog" || return
  abre_venda 3 || return
}

for wm in sim nao; do
  cenario "$wm"
  x_encerra
done
[ "$falhas" -eq 0 ] && echo "keyboard through the real screen: all cases pass"
exit "$((falhas > 0))"
