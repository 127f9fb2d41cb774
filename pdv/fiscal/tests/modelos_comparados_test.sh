#!/bin/bash
# scripts/check-printer-models on a small tree: the profile's own file, a test and a comparison
# with tiNenhuma pass; a model compared in the program (==, !=, a range, a case label) fails,
# naming the file and line.
set -u
check="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/pdv/core" "$root/pdv/fiscal/tests" "$root/pdv/sale"
cat > "$root/pdv/core/modelo_ecf.h" <<'HDR'
enum TTipoImpressora : uint8_t {
  tiNCR_I,
  tiBematech_II,  // a comment
  tiZanthus_2e,
  tiNenhuma
};
HDR
echo 'bool Digitos(TTipoImpressora m) { return m == tiNCR_I; }' > "$root/pdv/core/modelo_ecf.cpp"
echo 'TEST(A, B) { EXPECT_TRUE(w.Ecf.Modelo == core::tiBematech_II); }' > "$root/pdv/fiscal/tests/ecf_test.cpp"
printf '%s\n' 'bool Sem(core::TTipoImpressora m) { return m == core::tiNenhuma; }' \
  'core::TTipoImpressora m = core::tiNCR_I;' 'std::vector<core::TTipoImpressora> v;' > "$root/pdv/sale/venda.cpp"
source "$(dirname "$0")/../../../scripts/lib/expect_check.sh"
expect 0 ""
for planted in "pdv/sale/venda.cpp:if (m != core::tiBematech_II) return;" \
               "pdv/sale/venda.cpp:return tiNCR_I==m;" \
               "pdv/sale/venda.cpp:return m >= core::tiZanthus_2e;" \
               "pdv/sale/venda.cpp:  case core::tiZanthus_2e:" \
               "pdv/fiscal/ecf.cpp:bool b = W().Ecf.Modelo == core::tiNCR_I;"; do
  file=${planted%%:*}
  code=${planted#*:}
  touch "$root/$file"
  cp "$root/$file" "$root/$file.kept"
  echo "$code" >> "$root/$file"
  line=$(wc -l < "$root/$file")
  expect 1 "$file:$line: "
  mv "$root/$file.kept" "$root/$file"
done
exit $fail
