#!/usr/bin/env python3
"""Consistency check of the data dictionary source and of the demo data.

Run without arguments from anywhere; exits 1 and lists every problem found.
"""

import os
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import checkdigits  # noqa: E402
import demotext  # noqa: E402
import vozdict  # noqa: E402

DICTIONARY_DIR = os.path.join(HERE, "dictionary")
DEMO_DIR = os.path.join(HERE, "demo")

# Every table the program opens by name, and the names whose display name it
# looks up (structure names, file names and component names).
REQUIRED_TABLES = """
TbStr TbStrD TbVerEstru TbEmp TbOpr TbOprLog TbOprLog1 TbCtd TbNiv TbNat TbMod
TbMte TbMteD TbSt
TbLanRec TbTmpPDV TbLcp TbMsp TbCxp TbVenda TbChqRec TbSit TbHis TbBan TbCond
TbCen TbIte TbGru TbVen TbCli TbCli2 TbLanRecCom TbChqRecCom TbFcf TbCan TbCanD
TbCla TbTra TbNoivos TbEntD TbEnt TbLnvD TbLnv TbCustos TbRif TbFor TbCit TbTit
TbDRS TbRent TbNFCE TbMPag
TbVenPDV TbMspPDV TbLanRecPDV TbChqRecPDV TbRed TbPla TbPlaG TbCor
TbComp TbMep TbPCli TbSitua TbPr TbJur TbOrg TbPPd TbProt TbPro TbLctAlt TbCtl
TbTot TbUfir TbUpf TbSelic TbSimp TbDep TbFde TbCae TbCnae TbLocais TbQuebTec
TbDumC TbDumD
""".split()

# Orders and key look-ups the program sets through IndexFieldNames (or
# FindKey on the current index). Each must resolve to a stored index.
ORDERS = [
    ("TbOpr", "nom_opr;sen_opr"), ("TbOpr", "cod_opr"), ("TbEmp", "cod_emp"),
    ("TbMod", "cod_mod"), ("TbNiv", "cod_niv;mod_niv"), ("TbStr", "tab_str"),
    ("TbStr", "tab_str;cam_str"), ("TbVerEstru", "tab_est"), ("TbOprLog", "cod_opr;sis_opr"),
    ("TbCxp", "nop_cxp"), ("TbCxp", "ope_cxp;flg_cxp;dta_cxp"),
    ("TbCxp", "dta_cxp;maq_cxp;flg_cxp"), ("TbCxp", "dta_cxp;maq_cxp;flg_cxp;sta_cxp"),
    ("TbNoivos", "noa_noi"), ("TbNoivos", "cod_noi"), ("TbCla", "num_cla"), ("TbCla", "cod_cla"),
    ("TbMte", "nom_mte"), ("TbMte", "cod_mte"), ("TbMteD", "cod_mte;uf_mte"),
    ("TbVen", "nom_ven"), ("TbVen", "cod_ven"), ("TbCli", "nom_cli"), ("TbCli", "cod_cli"),
    ("TbBan", "nom_ban"), ("TbBan", "cod_ban"), ("TbCond", "nom_con"), ("TbCond", "cod_con"),
    ("TbHis", "nom_his"), ("TbHis", "cod_his"), ("TbRed", "nom_red"), ("TbRed", "cod_red"),
    ("TbCen", "nom_cen"), ("TbCen", "cod_cen"),
    ("TbIte", "cdi_ite"), ("TbIte", "cdr_ite"), ("TbIte", "nom_ite"), ("TbIte", "cdb_ite"),
    ("TbSit", "ite_sit"), ("TbSt", "cod_st"), ("TbNFCE", "num_nfce"), ("TbNFCE", "cod_nfce"),
    ("TbVenPDV", "ped_msa"), ("TbVenPDV", "dat_msa"), ("TbVenda", "ped_msa"),
    ("TbMspPDV", "num_msp"), ("TbMspPDV", "ped_msp"), ("TbMsp", "num_msp"),
    ("TbLanRecPDV", "num_lan"), ("TbLanRecPDV", "ped_lan"), ("TbLanRec", "num_lan"),
    ("TbChqRecPDV", "lan_chq"), ("TbChqRec", "lan_chq"), ("TbLcp", "ord_lcp"),
    ("TbLnv", "cod_lnc"), ("TbLnv", "noi_lnc"), ("TbLnvD", "num_lnv"), ("TbLnvD", "con_lnv;ite_lnv"),
    ("TbEnt", "cod_ent"), ("TbEnt", "noi_ent"), ("TbEntD", "cod_end"),
    ("TbGru", "cod_gru"), ("TbFor", "cod_for"), ("TbRif", "ite_rif"), ("TbRif", "num_rif"),
    ("TbCit", "cip_cit"), ("TbCit", "num_cit"), ("TbTra", "cod_tra"), ("TbTra", "nom_tra"),
    ("TbJur", "cod_jur"), ("TbJur", "nom_jur"), ("TbPla", "cde_pla"), ("TbPla", "cdr_pla"),
    ("TbPlaG", "cde_pla"), ("TbRec", "num_rec"), ("TbCli2", "cod_cli"),
]

# Folder kinds where the program checks or opens each table.
FOLDERS = {
    "standard": "TbStr TbStrD TbVerEstru TbEmp TbNiv TbCtd TbOprLog TbOpr TbNat TbMte TbMteD TbSt TbMod",
    "pos": "TbLanRecPDV TbTmpPDV TbLcp TbMspPDV TbCxp TbVenPDV TbChqRecPDV",
    "company": "TbSit TbVenda TbMsp TbLanRec TbChqRec TbLanRecCom TbChqRecCom TbFcf TbCan TbCanD TbTit TbDRS "
               "TbRent TbNFCE TbMPag TbEnt TbEntD",
    "central": "TbHis TbBan TbCond TbCen TbIte TbGru TbVen TbCli TbCli2 TbCla TbSt TbTra TbNoivos TbEntD TbEnt "
               "TbLnvD TbLnv TbCustos TbRif TbFor TbCit TbRed",
}

# Indexes the program selects by name (IndexName).
NAMED_INDEXES = [("TbCit", "TbCit1")]

FOLDER_OF_PATH = {0: "standard"}   # depth below demo/Tabelas -> folder kind


class Problems:
    def __init__(self):
        self.items = []

    def add(self, where, text):
        self.items.append(f"{where}: {text}")


def cp1252_len(text):
    try:
        return len(text.encode("cp1252"))
    except UnicodeEncodeError:
        return None


def index_lists(table):
    lists = []
    if table.key:
        lists.append([k.lower() for k in table.key])
    for ix in table.indexes:
        lists.append([f.lower() for f in ix.fields])
    return lists


def resolves(table, fields):
    """The engine's rule: an index whose fields equal the list, else the first
    whose leading fields equal it."""
    want = [f.lower() for f in fields.split(";")]
    lists = index_lists(table)
    if any(lst == want for lst in lists):
        return True
    return any(lst[:len(want)] == want for lst in lists)


def check_table(t, p):
    names = set()
    for f in t.fields:
        low = f.name.lower()
        if low in names:
            p.add(f.where, f"{t.name}: field {f.name} given twice")
        names.add(low)
        n = cp1252_len(f.description)
        if n is None:
            p.add(f.where, f"{t.name}.{f.name}: description outside Windows-1252")
        elif vozdict.DES_PREFIX + n > vozdict.DES_WIDTH:
            p.add(f.where, f"{t.name}.{f.name}: description longer than "
                           f"{vozdict.DES_WIDTH - vozdict.DES_PREFIX} bytes")
        if f.type in ("A",) and f.size > 255:
            p.add(f.where, f"{t.name}.{f.name}: alpha larger than 255")
    if t.like:
        return
    n = cp1252_len(t.title)
    if n is None or n > vozdict.TITLE_WIDTH:
        p.add(t.where, f"{t.name}: title not Windows-1252 or longer than {vozdict.TITLE_WIDTH}")
    if len(t.name) > 20:
        p.add(t.where, f"{t.name}: name longer than tab_str")
    if not t.fields:
        p.add(t.where, f"{t.name}: no fields")
    if not t.key:
        p.add(t.where, f"{t.name}: no primary key")
    for i, k in enumerate(t.key):
        f = t.field(k)
        if f is None:
            p.add(t.where, f"{t.name}: key field {k} does not exist")
        elif i >= len(t.fields) or t.fields[i] is not f:
            p.add(t.where, f"{t.name}: key field {k} is not field {i + 1} of the record")
        elif f.type in ("M", "B", "G"):
            p.add(t.where, f"{t.name}: key field {k} is a blob")
    if sum(1 for f in t.fields if f.type == "+") > 1:
        p.add(t.where, f"{t.name}: more than one autoincrement field")
    seen = [[k.lower() for k in t.key]]
    names_ix = set()
    for ix in t.indexes:
        for fname in ix.fields:
            f = t.field(fname)
            if f is None:
                p.add(ix.where, f"{t.name}: index field {fname} does not exist")
            elif f.type in ("M", "B", "G"):
                p.add(ix.where, f"{t.name}: index on blob field {fname}")
        lst = [x.lower() for x in ix.fields]
        if lst in seen:
            p.add(ix.where, f"{t.name}: index {';'.join(ix.fields)} repeats another")
        seen.append(lst)
        if len(ix.fields) > 1 and not ix.name:
            p.add(ix.where, f"{t.name}: composite index needs name=")
        if ix.name:
            if ix.name.lower() in names_ix:
                p.add(ix.where, f"{t.name}: index name {ix.name} given twice")
            names_ix.add(ix.name.lower())


def check_dictionary(dic, p):
    seen = {}
    for t in dic.tables:
        low = t.name.lower()
        if low in seen:
            p.add(t.where, f"table {t.name} also at {seen[low]}")
        seen[low] = t.where
        check_table(t, p)
    for name in REQUIRED_TABLES:
        if dic.table(name) is None:
            p.add("dictionary", f"table {name} is missing")
    for tname, fields in ORDERS:
        t = dic.table(tname)
        if t is None:
            p.add("dictionary", f"order {fields}: table {tname} is missing")
        elif not resolves(t, fields):
            p.add("dictionary", f"no index of {tname} serves the order {fields}")
    for kind, names in FOLDERS.items():
        for name in names.split():
            t = dic.table(name)
            if t is not None and kind not in t.folders:
                p.add(t.where, f"{name} must live in the {kind} folder")
    for tname, iname in NAMED_INDEXES:
        t = dic.table(tname)
        if t is None or not any(ix.name.lower() == iname.lower() for ix in t.indexes):
            p.add("dictionary", f"{tname} has no index named {iname}")
    check_index_rows(dic, p)


def check_index_rows(dic, p):
    """The sort menu's rows: one per index, above the field rows, each caption
    distinct (a caption leads back to one index) and fitting des_str; a
    one-field index gives its field's own caption."""
    for tab in sorted(vozdict.INDEX_CAPTION_TABLES):
        t = dic.table(tab)
        if t is None:
            p.add("dictionary", f"index captions: table {tab} is missing")
            continue
        rows = vozdict.index_rows(t, dic.version)
        if len(rows) != len(t.indexes) + (1 if t.key else 0):
            p.add(t.where, f"{t.name}: not every index has its TbStr row")
        fields = {f.name.upper(): f for f in t.fields}
        captions = set()
        for r in rows:
            caption = r["des_str"][vozdict.DES_PREFIX:]
            if r["ord_str"] <= len(t.fields):
                p.add(t.where, f"{t.name}: index row {r['cam_str']} takes a field position")
            if len(r["des_str"].encode("cp1252")) > 80:
                p.add(t.where, f"{t.name}: index caption of {r['cam_str']} does not fit des_str")
            if caption in captions:
                p.add(t.where, f"{t.name}: two indexes are captioned {caption!r}")
            captions.add(caption)
            f = fields.get(r["cam_str"])
            if f is not None and caption != f.description:
                p.add(t.where, f"{t.name}: index {r['cam_str']} is not captioned as its field")


def check_digits_of(field, value):
    low = field.lower()
    if value == "":
        return None
    if low == "cdb_ite":
        return None if checkdigits.ean13_valid(value) else "invalid EAN-13"
    if low.startswith("cpf_") and field.lower() != "cpf_msa":
        return None if checkdigits.cpf_valid(value) else "invalid CPF"
    if low.startswith("cgc_"):
        return None if checkdigits.cnpj_valid(value) else "invalid CNPJ"
    return None


def folder_kind_ok(table, rel_dir):
    parts = [x for x in rel_dir.split(os.sep) if x]
    if parts == ["Tabelas"]:
        return "standard" in table.folders
    if len(parts) == 2 and parts[0] == "Tabelas" and parts[1].isdigit():
        return bool({"company", "central"} & set(table.folders))
    return False


def check_demo_file(dic, demo_dir, path, p):
    rel = os.path.relpath(path, demo_dir)
    name = os.path.splitext(os.path.basename(path))[0]
    t = dic.table(name)
    if t is None:
        p.add(rel, f"no table {name} in the dictionary")
        return
    if not folder_kind_ok(t, os.path.dirname(rel)):
        p.add(rel, f"{name} does not live in this folder ({','.join(t.folders)})")
    header, rows = demotext.read(path)
    fields = []
    for h in header:
        f = t.field(h)
        if f is None:
            p.add(rel, f"field {h} not in {name}")
        fields.append(f)
    if len(set(h.lower() for h in header)) != len(header):
        p.add(rel, "a field is named twice in the header")
    for k in t.key:
        if k.lower() not in (h.lower() for h in header) and t.field(k).type != "+":
            p.add(rel, f"key field {k} missing from the header")
    keys = set()
    for n, row in enumerate(rows, 2):
        if len(row) != len(header):
            p.add(f"{rel}:{n}", f"{len(row)} values for {len(header)} fields")
            continue
        for f, h, v in zip(fields, header, row):
            if f is None:
                continue
            why = demotext.value_problem(f, v) or check_digits_of(h, v)
            if why:
                p.add(f"{rel}:{n}", f"{h}={v!r}: {why}")
        key = tuple(row[[h.lower() for h in header].index(k.lower())]
                    for k in t.key if k.lower() in (h.lower() for h in header))
        if key and key in keys:
            p.add(f"{rel}:{n}", f"duplicate key {key}")
        keys.add(key)


def check_generated_dictionary(dic, demo_dir, p):
    for name, rows in (("TbStr", vozdict.tbstr_rows(dic)), ("TbStrD", vozdict.tbstrd_rows(dic))):
        path = os.path.join(demo_dir, "Tabelas", name + ".txt")
        if not os.path.exists(path):
            p.add(os.path.relpath(path, demo_dir), "missing; run data/demo/gen/gen_dictionary.py")
            continue
        header, got = demotext.read(path)
        want = [[str(r[h]) for h in header] for r in rows]
        if got != want:
            p.add(os.path.relpath(path, demo_dir),
                  "out of date with the dictionary; run data/demo/gen/gen_dictionary.py")


def self_test(p):
    cases = [
        (checkdigits.ean13_valid, "4006381333931", True), (checkdigits.ean13_valid, "4006381333932", False),
        (checkdigits.cpf_valid, "529.982.247-25", True), (checkdigits.cpf_valid, "529.982.247-52", False),
        (checkdigits.cpf_valid, "111.111.111-11", False),
        (checkdigits.cnpj_valid, "11.222.333/0001-81", True), (checkdigits.cnpj_valid, "11.222.333/0001-18", False),
    ]
    for fn, value, want in cases:
        if fn(value) != want:
            p.add("self-test", f"{fn.__name__}({value}) is not {want}")


def run(dictionary_dir, demo_dir):
    """Checks a dictionary folder and a demo folder; returns the dictionary
    (None when it does not parse) and the list of problems."""
    p = Problems()
    self_test(p)
    try:
        dic = vozdict.load(dictionary_dir)
    except vozdict.SchemaError as e:
        p.add("dictionary", str(e))
        return None, p.items
    check_dictionary(dic, p)
    if demo_dir and os.path.isdir(demo_dir):
        for root, _dirs, files in os.walk(demo_dir):
            if os.path.relpath(root, demo_dir).split(os.sep)[0] != "Tabelas":
                continue
            for f in sorted(files):
                if f.endswith(".txt"):
                    check_demo_file(dic, demo_dir, os.path.join(root, f), p)
        check_generated_dictionary(dic, demo_dir, p)
    return dic, p.items


def main():
    dic, problems = run(DICTIONARY_DIR, DEMO_DIR)
    for item in problems:
        print(item)
    if dic is None:
        return 1
    tables = len(dic.tables)
    fields = sum(len(t.fields) for t in dic.tables if not t.like)
    print(f"{tables} tables, {fields} fields, version {dic.version}: "
          f"{'OK' if not problems else str(len(problems)) + ' problem(s)'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
