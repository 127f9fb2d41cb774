#!/usr/bin/env python3
"""The dictionary check must find each kind of fault planted in a copy of
the real dictionary and demo data, and nothing in the real ones."""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
DATA = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, DATA)

import check_schema  # noqa: E402

DICT = os.path.join(DATA, "dictionary")
DEMO = os.path.join(DATA, "demo")


class Fixture:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="vozdict")
        self.dict = os.path.join(self.root, "dictionary")
        self.demo = os.path.join(self.root, "demo")
        shutil.copytree(DICT, self.dict)
        shutil.copytree(os.path.join(DEMO, "Tabelas"), os.path.join(self.demo, "Tabelas"))

    def edit(self, rel, old, new):
        path = os.path.join(self.root, rel)
        with open(path, encoding="utf-8") as fh:
            text = fh.read()
        assert old in text, f"{old!r} not in {rel}"
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text.replace(old, new, 1))

    def flip_last_digit(self, rel, pattern):
        """Changes the check digit of the first value matching pattern."""
        path = os.path.join(self.root, rel)
        with open(path, encoding="utf-8") as fh:
            text = fh.read()
        m = re.search(pattern, text)
        assert m, f"{pattern} not in {rel}"
        value = m.group(0)
        changed = value[:-1] + str((int(value[-1]) + 1) % 10)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text[:m.start()] + changed + text[m.end():])

    def problems(self):
        _dic, items = check_schema.run(self.dict, self.demo)
        return items

    def close(self):
        shutil.rmtree(self.root)


CASES = [
    ("key field not first",
     "dictionary/02-standard.txt", 'field cod_emp I "Código da empresa" required\nfield nom_emp A50 "Razão social"\n',
     'field nom_emp A50 "Razão social"\nfield cod_emp I "Código da empresa" required\n',
     "key field cod_emp is not field 1"),
    ("index on a missing field", "dictionary/02-standard.txt", "key cod_emp\nindex nom_emp\n",
     "key cod_emp\nindex nom_emp\nindex xyz_emp\n", "index field xyz_emp does not exist"),
    ("field given twice", "dictionary/02-standard.txt", 'field uf_emp A2 "UF"\n',
     'field uf_emp A2 "UF"\nfield UF_EMP A2 "UF de novo"\n', "field UF_EMP given twice"),
    ("table without key", "dictionary/02-standard.txt", "key cod_ctd\n", "", "TbCtd: no primary key"),
    ("table the program opens is missing", "dictionary/03-company.txt", "table TbNFCE folder", "table TbNFCX folder",
     "table TbNFCE is missing"),
    ("order without index", "dictionary/02-standard.txt", "index nom_opr;sen_opr name=NomSen\n", "",
     "no index of TbOpr serves the order nom_opr;sen_opr"),
    ("table name repeated in another case", "dictionary/05-central.txt", "table TbGru folder=central",
     'table TBITE folder=central title="X"\nfield a_b I "x"\nkey a_b\nend\n\ntable TbGru folder=central',
     "table TBITE also at"),
    ("description too long for des_str", "dictionary/02-standard.txt", '"Razão social"', '"' + "X" * 70 + '"',
     "description longer than"),
    ("table in the wrong folder", "dictionary/03-company.txt", "table TbSit folder=company", "table TbSit folder=central",
     "TbSit must live in the company folder"),
    ("unknown field in a demo file", "demo/Tabelas/001/TbVen.txt", "cod_ven;", "cod_vem;", "field cod_vem not in TbVen"),
    ("alpha value too long", "demo/Tabelas/001/TbIte.txt", ";PCT;", ";PACOTE;", "field holds 4"),
    ("duplicate key", "demo/Tabelas/001/TbHis.txt", "2;VENDAS A PRAZO", "1;VENDAS A PRAZO", "duplicate key"),
    ("date in the wrong form", "demo/Tabelas/001/TbCli.txt", ";2024-01-02;", ";02/01/2024;", "yyyy-mm-dd"),
    ("generated dictionary rows out of date", "dictionary/02-standard.txt", '"Razão social"', '"Nome da empresa"',
     "TbStr.txt: out of date"),
]


DIGIT_CASES = [
    ("invalid CPF", "demo/Tabelas/001/TbCli.txt", r"\d{3}\.\d{3}\.\d{3}-\d{2}", "invalid CPF"),
    ("invalid CNPJ", "demo/Tabelas/001/TbFor.txt", r"\d{2}\.\d{3}\.\d{3}/\d{4}-\d{2}", "invalid CNPJ"),
    ("invalid EAN-13", "demo/Tabelas/001/TbIte.txt", r"(?<=;)\d{13}(?=;)", "invalid EAN-13"),
]


class CheckSchemaTest(unittest.TestCase):
    def test_real_data_is_clean(self):
        _dic, items = check_schema.run(DICT, DEMO)
        self.assertEqual(items, [])

    def test_planted_faults_are_found(self):
        for name, rel, old, new, expected in CASES:
            with self.subTest(name):
                fx = Fixture()
                try:
                    fx.edit(rel, old, new)
                    found = fx.problems()
                    self.assertTrue(any(expected in p for p in found), f"{expected!r} not in {found}")
                finally:
                    fx.close()

    def test_wrong_check_digits_are_found(self):
        for name, rel, pattern, expected in DIGIT_CASES:
            with self.subTest(name):
                fx = Fixture()
                try:
                    fx.flip_last_digit(rel, pattern)
                    found = fx.problems()
                    self.assertTrue(any(expected in p for p in found), f"{expected!r} not in {found}")
                finally:
                    fx.close()


if __name__ == "__main__":
    unittest.main()
