#!/usr/bin/env python3
"""Writes the rows of TbStr and TbStrD, generated from data/dictionary,
into data/demo/Tabelas (the installation loads them like any demo table)."""

import os
import sys

sys.dont_write_bytecode = True

DATA = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, DATA)

import demotext  # noqa: E402
import vozdict  # noqa: E402

STR_FIELDS = ["tab_str", "ord_str", "cam_str", "nom_str", "des_str", "ver_str"]
STRD_FIELDS = ["tab_std", "esp_std", "seq_std", "cam_std", "tip_std", "tam_std", "dec_std",
               "chv_std", "obr_std", "nom_std", "opc_std", "ver_std"]


def main():
    dic = vozdict.load(os.path.join(DATA, "dictionary"))
    out = os.path.join(DATA, "demo", "Tabelas")
    os.makedirs(out, exist_ok=True)
    demotext.write(os.path.join(out, "TbStr.txt"), STR_FIELDS, vozdict.tbstr_rows(dic))
    demotext.write(os.path.join(out, "TbStrD.txt"), STRD_FIELDS, vozdict.tbstrd_rows(dic))


if __name__ == "__main__":
    main()
