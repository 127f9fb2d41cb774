#!/bin/bash
# scripts/check-engine-includes on a small tree: the public face and Tabmend's inside pass; an
# include of the format's inside planted in the program, in test code, or in the storage fails,
# naming the file.
set -u
check="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/platform/paradox/storage" "$root/platform/paradox/format" "$root/pdv/core/tests" "$root/tabmend"
cat > "$root/platform/paradox/PUBLIC_HEADERS" <<'LIST'
public format/table.h storage/env.h
tests storage/lockfile.h
privileged tabmend/
LIST
echo '#include "platform/paradox/format/table.h"' > "$root/pdv/core/sessao.cpp"
echo '#include "platform/paradox/storage/lockfile.h"' > "$root/pdv/core/tests/sessao_test.cpp"
echo '#include "platform/paradox/format/header.h"' > "$root/tabmend/driver.cpp"
echo '#include "platform/paradox/storage/env.h"' > "$root/platform/paradox/storage/lockfile.cpp"
source "$(dirname "$0")/../../../scripts/lib/expect_check.sh"
expect 0 ""
for planted in "pdv/core/sessao.cpp:platform/paradox/format/header.h" \
               "pdv/core/tests/sessao_test.cpp:platform/paradox/format/blocks.h" \
               "pdv/core/sessao.cpp:platform/paradox/storage/lockfile.h" \
               "platform/paradox/storage/lockfile.cpp:platform/paradox/format/fields.h"; do
  file=${planted%%:*}
  header=${planted#*:}
  cp "$root/$file" "$root/$file.kept"
  echo "#include \"$header\"" >> "$root/$file"
  expect 1 "$file:2: "
  mv "$root/$file.kept" "$root/$file"
done
exit $fail
