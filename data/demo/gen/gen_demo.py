#!/usr/bin/env python3
"""Writes the demo shop's rows into data/demo/Tabelas (standard tables),
data/demo/Tabelas/001 (company 001 and the registries it keeps for 002) and
data/demo/Tabelas/002 (company 002). Deterministic: the same text each run."""

import datetime
import os
import random
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, DATA)
sys.path.insert(0, HERE)

import catalog  # noqa: E402
import checkdigits as cd  # noqa: E402
import demotext  # noqa: E402

OUT = os.path.join(DATA, "demo", "Tabelas")
STATES = ["RS", "SC", "PR", "SP", "RJ", "EX"]
PRICE_TITLES = ["VAREJO", "ATACADO", "FUNCIONÁRIO", "A PRAZO", "PROMOÇÃO"]


def put(folder, table, rows):
    header = list(rows[0].keys())
    path = os.path.join(OUT, folder, table + ".txt") if folder else os.path.join(OUT, table + ".txt")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    demotext.write(path, header, rows)


def money(v):
    return f"{v:.2f}"


# Customers' notes (the card's memo): a few customers have one.
OBSERVACOES = (
    "Entregas somente pela manhã.",
    "Aceita cheque pré-datado até 30 dias.",
    "Desconto de 5% nas compras à vista.",
)


def simples():
    """The year's table of the Simples: four bands of the micro company, nineteen of the small one."""
    row = {"ano_smp": "2025", "ven_smp": 20, "mul_smp": "2.00", "vmr_smp": "10.00"}
    for k, teto in enumerate((60000, 90000, 120000, 240000), 1):
        row.update({f"mf{k}_smp": money(teto), f"mir{k}_smp": money(0), f"mpp{k}_smp": money(0),
                    f"mcs{k}_smp": money(0), f"mcf{k}_smp": money(1 + 0.4 * k), f"mcp{k}_smp": money(1 + 0.6 * k)})
    row.update({"mip_smp": "0.50", "mii_smp": "1.00"})
    for k in range(1, 20):
        row.update({f"ef{k}_smp": money(240000 + 120000 * k), f"eir{k}_smp": money(0.13 * k),
                    f"epp{k}_smp": money(0.13 * k), f"ecs{k}_smp": money(0.1 * k), f"ecf{k}_smp": money(2 + 0.1 * k),
                    f"ecp{k}_smp": money(2.1 + 0.1 * k)})
    row.update({"eip_smp": "0.50", "eii_smp": "2.50"})
    return row


def shelf_price(v):
    """Rounds up to the next ,x9 or ,x5 as shops do."""
    cents = int(round(v * 100))
    cents = (cents // 10) * 10 + (9 if cents % 10 > 5 or cents % 10 == 0 else 5)
    return cents / 100


def cfg_emp(flags):
    text = ["N"] * 100
    for pos, ch in flags.items():
        text[pos - 1] = ch
    return "".join(text)


class Gen:
    def __init__(self):
        self.rnd = random.Random(2026)

    def cpf(self):
        return cd.format_cpf(cd.cpf_complete("".join(str(self.rnd.randint(0, 9)) for _ in range(9))))

    def cnpj(self):
        base = "".join(str(self.rnd.randint(0, 9)) for _ in range(8)) + "0001"
        return cd.format_cnpj(cd.cnpj_complete(base))

    def phone(self, ddd="51"):
        return f"({ddd}) {self.rnd.randint(3000, 3999)}-{self.rnd.randint(1000, 9999)}"

    def address(self):
        city, uf, cep = self.rnd.choice(catalog.CITIES[:5] if self.rnd.random() < 0.8 else catalog.CITIES)
        return {"end": self.rnd.choice(catalog.STREETS), "num": str(self.rnd.randint(10, 3999)),
                "bai": self.rnd.choice(catalog.DISTRICTS), "cid": city, "uf": uf,
                "cep": f"{cep}{self.rnd.randint(100, 999)}-{self.rnd.randint(0, 999):03d}"}

    def person(self):
        return (f"{self.rnd.choice(catalog.FIRST_NAMES)} {self.rnd.choice(catalog.LAST_NAMES)} "
                f"{self.rnd.choice(catalog.LAST_NAMES)}")

    def firm(self):
        return (f"{self.rnd.choice(catalog.COMPANY_WORDS)} {self.rnd.choice(catalog.COMPANY_NAMES)} "
                f"{self.rnd.choice(['LTDA', 'ME', 'EIRELI', 'S.A.'])}")


def nfce_settings(c):
    """Reports\\ConfigNFe<EEE>.ini of the program folder, read by the NFE library."""
    cod = c["cod_emp"]
    text = (f"; NFC-e settings of company {cod:03d} for the NFE library (demo values).\n"
            f"[EMITENTE]\nCNPJ={c['cgc_emp']}\nIE={c['ine_emp']}\nRazaoSocial={c['nom_emp']}\nUF={c['uf_emp']}\n\n"
            "[NFCE]\n; 2 = homologação (tests), 1 = produção\nAmbiente=2\nSerie=1\nIdToken=000001\n"
            "Token=DEMO000000000000000000000000000000000\n"
            f"; folder of the program folder where the documents are written\nPastaSaida=NFCe\\{cod:03d}\n")
    folder = os.path.join(DATA, "demo", "Reports")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"ConfigNFe{cod:03d}.ini"), "w", encoding="utf-8") as fh:
        fh.write(text)


def invoice_model():
    """Reports\\NotaFiscal.ini of the shared data folder: the invoice model of
    every payment condition, read by VOZ (the series) and the ZERIR library."""
    text = ("; Invoice model of the demo payment conditions.\n"
            "[PROPRIEDADES]\n; invoice series: 1, 2 or 3 (NM1_EMP..NM3_EMP of the company)\nNUMERO_MODELO=1\n\n"
            "[SIMULACAO]\n; folder of the printed invoices (text files), under this file's folder\n"
            "PastaSaida=NotasFiscais\n")
    folder = os.path.join(DATA, "demo", "dados", "Reports")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "NotaFiscal.ini"), "w", encoding="utf-8") as fh:
        fh.write(text)


def standard_tables(g):
    companies = []
    for cod, nome, cen, bairro in ((1, "MERCADO BOA VISTA LTDA", 0, "CENTRO"),
                                   (2, "MERCADO BOA VISTA LTDA - FILIAL MENINO DEUS", 1, "MENINO DEUS")):
        companies.append({
            "cod_emp": cod, "nom_emp": nome, "cen_emp": cen, "niv_emp": 2, "pen_emp": 0, "nm1_emp": 0,
            "nm2_emp": 0, "nm3_emp": 0, "nm4_emp": 1,
            # Company 001 issues NFC-e (96 "S"), its branch 002 printed invoices.
            "cfg_emp": cfg_emp({6: "S", 14: "S", 15: "S", 22: "A", 37: "S", 45: "N", 61: "N",
                                96: "S" if cod == 1 else "N"}),
            "cdq_emp": 3, "cdv_emp": 2, "pbo_emp": "5.00", "end_emp": "RUA DOS ANDRADAS", "nro_emp": str(1000 + cod),
            "com_emp": "LOJA " + str(cod), "bai_emp": bairro, "cid_emp": "PORTO ALEGRE", "uf_emp": "RS",
            "cep_emp": "90020-00" + str(cod), "fon_emp": g.phone(), "fax_emp": "", "cgc_emp": g.cnpj(),
            "cpf_emp": "", "ine_emp": f"096/{g.rnd.randint(1000000, 9999999)}", "inm_emp": str(g.rnd.randint(100000, 999999))})
    put("", "TbEmp", companies)
    for c in companies:
        nfce_settings(c)
    invoice_model()

    # Passwords here are demo input only: the installation stores their hash.
    put("", "TbOpr", [
        {"cod_opr": c, "nom_opr": n, "sen_opr": s, "niv_opr": lv, "emp_opr": e, "lpt_opr": "LPT1",
         "dep_opr": d, "fon_opr": f"RAMAL {200 + c}", "nas_opr": nas, "cit_opr": "N", "tem_opr": "", "ass_opr": 0}
        for c, n, s, lv, e, d, nas in ((1, "ADMIN", "1234", 0, 1, "ADMINISTRAÇÃO", "1980-03-15"),
                                       (2, "GERENTE", "2222", 1, 1, "GERÊNCIA", "1985-07-02"),
                                       (3, "CAIXA", "3333", 2, 1, "FRENTE DE CAIXA", "1995-11-20"),
                                       (4, "FILIAL", "4444", 2, 2, "FRENTE DE CAIXA", "1998-01-09"))])
    put("", "TbMod", [{"cod_mod": c, "des_mod": d} for c, d in (
        ("CAD_ITE", "CADASTRO DE PRODUTOS"), ("CAD_CLI", "CADASTRO DE CLIENTES"),
        ("VEN_PDV", "VENDAS NO PONTO DE VENDA"), ("CAI_PDV", "CAIXA DO PONTO DE VENDA"))])
    put("", "TbNiv", [{"cod_niv": n, "mod_niv": m, "ace_niv": a} for n, m, a in (
        (1, "CAD_ITE", "SSSS"), (1, "CAD_CLI", "SSSS"), (1, "VEN_PDV", "SSSSSSSSSS"), (1, "CAI_PDV", "SSSSSSSSSS"),
        (2, "CAD_ITE", "SNNN"), (2, "CAD_CLI", "SNNN"), (2, "VEN_PDV", "SSSSSNNNNN"), (2, "CAI_PDV", "SSNNNNNNNN"))])
    put("", "TbCtd", [{"cod_ctd": 1, "nom_ctd": "ESCRITÓRIO CONTÁBIL PAMPA", "crc_ctd": "RS-045123/O-8",
                       "cpf_ctd": g.cpf(), "for_ctd": "CIÊNCIAS CONTÁBEIS"}])
    put("", "TbNat", [{"cod_nat": c, "nom_nat": n} for c, n in (
        ("1.202", "DEVOLUÇÃO DE VENDA DE MERCADORIA"), ("5.102", "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS"),
        ("5.405", "VENDA DE MERCADORIA COM SUBSTITUIÇÃO TRIBUTÁRIA"), ("5.933", "PRESTAÇÃO DE SERVIÇO (ISSQN)"),
        ("6.102", "VENDA INTERESTADUAL DE MERCADORIA"), ("6.404", "VENDA INTERESTADUAL COM SUBSTITUIÇÃO"),
        ("6.933", "PRESTAÇÃO DE SERVIÇO INTERESTADUAL (ISSQN)"), ("7.102", "VENDA DE MERCADORIA PARA O EXTERIOR"))])
    put("", "TbSt", [{"cod_st": c, "lg_st": l, "nom_st": n} for c, l, n in (
        ("000", "00", "TRIBUTADA INTEGRALMENTE"), ("010", "10", "TRIBUTADA E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO"),
        ("020", "20", "COM REDUÇÃO DE BASE DE CÁLCULO"), ("040", "40", "ISENTA"), ("041", "41", "NÃO TRIBUTADA"),
        ("060", "60", "ICMS COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA"), ("090", "90", "OUTRAS"))])
    # The five settings (A to D, "outras") as each kind of model needs them.
    models = [
        (1, "TRIBUTADO ICMS 17%", dict(sit="000", icm=17, inter=12, cf="SNNNN")),
        (2, "TRIBUTADO ICMS 25% (PERFUMARIA)", dict(sit="000", icm=25, inter=12, cf="SNNNS")),
        (3, "SUBSTITUIÇÃO TRIBUTÁRIA", dict(sit="060", sub=17, ind=40, ist="S", cf="SSSSN")),
        (4, "ISENTO", dict(sit="040", iic="S", cf="NNNNS")),
        (5, "SERVIÇOS ISSQN 5%", dict(sit="090", iss=5)),
        (6, "CESTA BÁSICA ICMS 7%", dict(sit="000", icm=7, inter=7)),
    ]
    put("", "TbMte", [{"cod_mte": c, "nom_mte": n} for c, n, _ in models])
    detail = []
    for c, _n, m in models:
        for uf in STATES:
            icm = m.get("icm", 0) if uf == "RS" else (0 if uf == "EX" else m.get("inter", 0))
            detail.append({
                "cod_mte": c, "uf_mte": uf, "sit_mte": "041" if uf == "EX" and icm == 0 and "iss" not in m else m["sit"],
                "icm_mte": money(icm), "red_mte": "0.00", "iic_mte": m.get("iic", "N"), "sub_mte": money(m.get("sub", 0)),
                "ind_mte": money(m.get("ind", 0)), "ist_mte": m.get("ist", "N"), "ipi_mte": "0.00", "iip_mte": "S",
                "iss_mte": money(m.get("iss", 0)),
                **{f: m.get("cf", "NNNNN")[k] for k, f in enumerate(("cf1_mte", "cf2_mte", "cf3_mte", "cf4_mte",
                                                                     "out_mte"))}, "dvp_mte": "N", "dvc_mte": "N", "dif_mte": "0.00", "fcp_mte": "0.00",
                "spi_mte": "01", "pis_mte": "0.65", "sco_mte": "01", "cof_mte": "3.00"})
    put("", "TbMteD", detail)


def products(g):
    groups, items, classes = [], [], []
    brand_prefix = {b: 7890000 + 137 * i + 11 for i, b in enumerate(catalog.BRANDS)}
    seq = 0
    for gcode, gname, subs in catalog.GROUPS + [(catalog.SERVICES_GROUP[0], catalog.SERVICES_GROUP[1],
                                                  [catalog.SERVICES_GROUP[2]])]:
        groups.append({"cod_gru": f"{gcode}.0000", "nom_gru": gname})
        for scode, sname, model, ncm, unit, cfop, names, sizes, (lo, hi) in subs:
            groups.append({"cod_gru": f"{gcode}.{scode}", "nom_gru": sname})
            cla = len(classes) + 1
            classes.append({"cod_cla": cla, "num_cla": ncm})
            n = 0
            for ni, entry in enumerate(names):
                name, _, own = entry.partition("|")
                for si, size in enumerate(own.split(",") if own else sizes):
                    brands = [catalog.BRANDS[(ni + si) % len(catalog.BRANDS)]]
                    if (ni + si) % 2 == 0 and gcode != "006":
                        brands.append(catalog.BRANDS[(ni + si + 4) % len(catalog.BRANDS)])
                    for brand in brands:
                        n += 1
                        seq += 1
                        service = gcode == "006"
                        full = name if service else f"{name} {brand} {size}".strip()
                        cost = round(g.rnd.uniform(lo, hi), 2)
                        if service:
                            barcode = ""
                        else:
                            body = f"{brand_prefix[brand]:07d}{seq:05d}"
                            barcode = body + cd.ean13_check(body)
                        items.append({
                            "cdi_ite": f"{gcode}.{scode}{n:05d}", "cdr_ite": str(seq), "cdb_ite": barcode,
                            "nom_ite": full, "apl_ite": "" if service else sname, "mar_ite": "" if service else brand,
                            "mod_ite": "", "cor_ite": "", "uni_ite": unit if size != "KG" else "KG",
                            "bru_ite": "0.000", "liq_ite": "0.000", "cus_ite": money(cost), "cla_ite": cla,
                            "cve_ite": f"{g.rnd.randint(1, 9):02d}", "cho_ite": f"{g.rnd.randint(1, 20):02d}",
                            "tip_ite": "3" if service else "1", "mte_ite": model, "mtc_ite": model,
                            "ncm_ite": ncm.replace(".", ""), "lot_ite": "", "vde_ite": "", "nat_ite": cfop,
                            "naf_ite": cfop, "vlc_ite": "0.00", "uvc_ite": "0.00", "dlo_ite": "", "ass_opr": 0})
    return groups, items, classes


def stock(g, items):
    rows = []
    for it in items:
        cost = float(it["cus_ite"])
        retail = shelf_price(cost * 1.45)
        service = it["tip_ite"] == "3"
        rows.append({
            "ite_sit": it["cdi_ite"], "max_sit": "0.000" if service else "300.000",
            "min_sit": "0.000" if service else "5.000",
            "sfi_sit": "0.000" if service else f"{g.rnd.randint(0, 250)}.000", "sre_sit": "0.000", "spe_sit": "0.000",
            "vl1_sit": money(retail), "vl2_sit": money(shelf_price(retail * 0.95)),
            "vl3_sit": money(shelf_price(retail * 0.90)), "vl4_sit": money(shelf_price(retail * 1.05)),
            "vl5_sit": money(shelf_price(cost * 1.25)), "des_sit": "10.00", "com_sit": "2.00"})
    return rows


def people(g):
    customers = [{"cod_cli": 1, "cdi_cli": "1", "nom_cli": "CONSUMIDOR FINAL", "fan_cli": "CONSUMIDOR",
                  "end_cli": "", "num_cli": "", "com_cli": "", "bai_cli": "", "cid_cli": "PORTO ALEGRE", "uf_cli": "RS",
                  "pai_cli": "BRASIL", "cep_cli": "", "tel_cli": "", "fax_cli": "", "cel_cli": "", "ema_cli": "",
                  "con_cli": "", "cgc_cli": "", "ins_cli": "", "cpf_cli": "", "lcm_cli": "0.00", "lcu_cli": "0.00",
                  "jur_cli": 1, "ani_cli": "", "cad_cli": "2024-01-02", "atu_cli": "", "sit_cli": "NORMAL",
                  "rot_cli": "", "ven_cli": 1, "blq_cli": "S", "obs_cli": ""}]
    for c in range(2, 46):
        a = g.address()
        firm = c % 4 == 0
        name = g.firm() if firm else g.person()
        customers.append({
            "cod_cli": c, "cdi_cli": str(1000 + c), "nom_cli": name, "fan_cli": name.split(" ")[0] if not firm else name[:40],
            "end_cli": a["end"], "num_cli": a["num"], "com_cli": "", "bai_cli": a["bai"], "cid_cli": a["cid"],
            "uf_cli": a["uf"], "pai_cli": "BRASIL", "cep_cli": a["cep"], "tel_cli": g.phone(), "fax_cli": "",
            "cel_cli": f"(51) 9{g.rnd.randint(8000, 9999)}-{g.rnd.randint(1000, 9999)}",
            "ema_cli": name.split(" ")[0].lower().replace("ç", "c").replace("ã", "a").replace("é", "e").replace("á", "a")
            .replace("í", "i").replace("ó", "o").replace("ú", "u").replace("â", "a").replace("ê", "e").replace("ô", "o")
            .replace("ü", "u") + f"{c}@exemplo.com.br",
            "con_cli": g.person() if firm else "", "cgc_cli": g.cnpj() if firm else "",
            "ins_cli": f"{g.rnd.randint(100, 999)}/{g.rnd.randint(1000000, 9999999)}" if firm else "",
            "cpf_cli": "" if firm else g.cpf(), "lcm_cli": money(g.rnd.choice([0, 300, 500, 1000, 2500, 5000])),
            "lcu_cli": "0.00", "jur_cli": 1, "ani_cli": f"{g.rnd.randint(1950, 2004)}-{g.rnd.randint(1, 12):02d}-{g.rnd.randint(1, 28):02d}",
            "cad_cli": f"2024-{g.rnd.randint(1, 12):02d}-{g.rnd.randint(1, 28):02d}",
            "atu_cli": f"2025-{g.rnd.randint(1, 12):02d}-{g.rnd.randint(1, 28):02d}",
            "sit_cli": "INADIMPLENTE" if c == 13 else "NORMAL", "rot_cli": f"ROTA {g.rnd.randint(1, 4)}",
            "ven_cli": g.rnd.randint(1, 5), "blq_cli": "N" if c == 13 else "S",
            "obs_cli": OBSERVACOES[c % len(OBSERVACOES)] if c % 5 == 0 else ""})
    sellers = [{"cod_ven": c, "nom_ven": g.person(), "per_ven": money(p), "for_ven": 0, "con_ven": 4}
               for c, p in ((1, 2), (2, 2.5), (3, 3), (4, 3), (5, 5))]
    suppliers = []
    for c in range(1, 9):
        a = g.address()
        name = f"{g.rnd.choice(['DISTRIBUIDORA', 'INDÚSTRIA', 'ATACADO'])} {catalog.BRANDS[c]} LTDA"
        suppliers.append({"cod_for": c, "nom_for": name, "end_for": a["end"], "num_for": a["num"], "com_for": "",
                          "bai_for": a["bai"], "cid_for": a["cid"], "uf_for": a["uf"], "cep_for": a["cep"],
                          "tel_for": g.phone(), "fax_for": "", "con_for": g.person(), "cgc_for": g.cnpj(),
                          "ins_for": f"{g.rnd.randint(100, 999)}/{g.rnd.randint(1000000, 9999999)}", "cpf_for": "",
                          "sac_for": "", "cad_for": "2023-05-10", "atu_for": "2025-10-01", "sit_for": "ATIVO",
                          "ani_for": ""})
    carriers = []
    for c, name in enumerate(["TRANSPORTES SUL RÁPIDO LTDA", "EXPRESSO PAMPA CARGAS LTDA",
                              "ENTREGAS GUAÍBA ME"], 1):
        a = g.address()
        carriers.append({"cod_tra": c, "nom_tra": name, "end_tra": f"{a['end']}, {a['num']}", "cid_tra": a["cid"],
                         "uf_tra": a["uf"], "cep_tra": a["cep"], "tel_tra": g.phone(), "cgc_tra": g.cnpj(),
                         "ins_tra": f"{g.rnd.randint(100, 999)}/{g.rnd.randint(1000000, 9999999)}",
                         "pla_tra": f"I{chr(65 + c)}{chr(70 + c)}{g.rnd.randint(1000, 9999)}", "ufp_tra": "RS"})
    return customers, sellers, suppliers, carriers


def conditions():
    base = {"nat_con": "5.102", "naf_con": "102", "esp_con": "NFCE", "sre_con": "1", "ssr_con": "", "ecp_con": "65",
            "acr_con": "0.00", "des_con": "0.00", "fte_con": "1", "cct_con": "1.1.2.01", "cfn_con": 1, "ban_con": 1,
            "red_con": 1, "ccu_con": "1", "tra_con": 0, "niv_con": 0, "mnf_con": "NotaFiscal.ini", "mdp_con": "", "mft_con": ""}
    rows = []
    for cod, nome, par, amo, inter, pag, sla, col, his, cfn in (
            (1, "A VISTA", 1, "0", "000", "S", "N", "1", "VENDA A VISTA", 1),
            (2, "30 DIAS", 1, "0", "030", "N", "N", "4", "VENDA A PRAZO 30 DIAS", 2),
            (3, "30/60/90 DIAS", 3, "0", "030030030", "NNN", "NNN", "4", "VENDA A PRAZO 30/60/90", 2),
            (4, "CARTÃO DE CRÉDITO", 1, "0", "030", "N", "N", "4", "VENDA CARTÃO DE CRÉDITO", 2),
            (5, "CARTÃO DE DÉBITO", 1, "0", "001", "N", "N", "1", "VENDA CARTÃO DE DÉBITO", 1),
            (6, "CHEQUE PRÉ 30 DIAS", 1, "0", "030", "N", "N", "4", "VENDA CHEQUE PRÉ-DATADO", 2),
            (7, "ENTRADA + 30/60", 3, "034033033", "000030030", "SNN", "NNN", "4", "VENDA COM ENTRADA", 2)):
        r = {"cod_con": cod, "nom_con": nome, "par_con": par, "amo_con": amo, "int_con": inter, "ifx_con": "N",
             "pag_con": pag, "sla_con": sla, "col_con": col}
        r.update(base)
        r.update({"cfn_con": cfn, "his_con": his})
        rows.append(r)
    return rows


def registries(g, items, suppliers):
    banks = [{"cod_ban": c, "num_ban": n, "age_ban": f"{g.rnd.randint(100, 9999)}-{g.rnd.randint(0, 9)}",
              "con_ban": f"{g.rnd.randint(10000, 99999)}-{g.rnd.randint(0, 9)}", "tip_ban": "C", "nom_ban": nome,
              "tit_ban": "MERCADO BOA VISTA LTDA"}
             for c, n, nome in ((1, 1, "BANCO DO BRASIL"), (2, 104, "CAIXA ECONÔMICA FEDERAL"), (3, 41, "BANRISUL"),
                                (4, 341, "ITAÚ UNIBANCO"), (5, 237, "BRADESCO"), (6, 33, "SANTANDER"),
                                (7, 748, "SICREDI"))]
    histories = [{"cod_his": c, "nom_his": n} for c, n in (
        (1, "VENDAS A VISTA"), (2, "VENDAS A PRAZO"), (3, "RECEBIMENTO DE CLIENTES"), (4, "COMISSÕES DE VENDEDORES"))]
    revenues = [{"cod_red": c, "nom_red": n, "d_c_red": dc, "e_s_red": es, "val_red": "0.00"} for c, n, dc, es in (
        (1, "RECEITA DE VENDAS", "C", "E"), (2, "DESPESAS BANCÁRIAS", "D", "S"), (3, "FRETES", "D", "S"))]
    centres = [{"cod_cen": c, "nom_cen": n, "con_cen": a, "his_cen": h} for c, n, a, h in (
        (1, "LOJA", "3.1.01", 1), (2, "ADMINISTRAÇÃO", "4.1.02", 4), (3, "ENTREGAS", "4.1.01", 0))]
    situations = [{"tip_situa": t, "nom_situa": n} for t, n in (
        ("C", "NORMAL"), ("C", "INADIMPLENTE"), ("C", "ESPECIAL"), ("F", "ATIVO"), ("F", "INATIVO"))]
    links, num = [], 0
    for i, it in enumerate(items):
        if it["tip_ite"] == "3" or i % 3:
            continue
        num += 1
        s = suppliers[i % len(suppliers)]
        links.append({"num_rif": num, "ite_rif": it["cdi_ite"], "for_rif": s["cod_for"],
                      "cus_rif": it["cus_ite"], "dat_rif": "2025-09-01", "cif_rif": f"F{s['cod_for']}-{i:05d}",
                      "dif_rif": it["nom_ite"]})
    couples = [{"cod_noi": 1, "noa_noi": "JULIANA SCHMIDT", "noo_noi": "RAFAEL BORTOLINI", "bto_noi": "0.00"},
               {"cod_noi": 2, "noa_noi": "CAMILA ROCHA", "noo_noi": "GUSTAVO ZANETTI", "bto_noi": "0.00"}]
    return banks, histories, revenues, centres, situations, links, couples


# The first couple's wedding-gift list (the second has none): two of each of
# the first three products, none given yet.
def gift_lists():
    return [{"cod_lnc": 1, "noi_lnc": 1}]


def gift_list_items(items):
    return [{"num_lnv": i + 1, "con_lnv": 1, "ite_lnv": it["cdi_ite"], "qtv_lnv": "0", "qtd_lnv": "2"}
            for i, it in enumerate(items[:3])]


# Titles of the customers' complementary fields (TbCli2); the customer
# listing filters by field 3 and field 10.
CUSTOMER_TITLES = {1: "PROFISSÃO", 2: "ESTADO CIVIL", 3: "CLIENTE VIP", 4: "CANAL DE VENDA", 9: "RENDA MENSAL",
                   10: "PONTOS FIDELIDADE"}


def company_rows(folder, g, items):
    put(folder, "TbSit", stock(g, items))
    put(folder, "TbTit", [dict({"cod_tit": 1}, **{f"p0{i}_tit": t for i, t in enumerate(PRICE_TITLES, 1)},
                               vlc_tit="", m01_tit=3, m02_tit=10,
                               **{f"c{i:02d}_tit": CUSTOMER_TITLES.get(i, "") for i in range(1, 11)})])
    put(folder, "TbNFCE", [{"cod_nfce": n, "num_nfce": n, "ped_nfce": 0, "cos_nfce": 0, "sta_nfce": "Disponivel"}
                           for n in range(1, 51)])


def listing_rows(customers, items):
    """Rows the customer and account listings show: a second customer of an
    existing name, complementary data, purchases of products and services, and
    a chart of accounts in three levels. Drawn from their own generator, so the
    rows above do not change."""
    rnd = random.Random(2027)
    twin = dict(customers[5])
    twin.update({"cod_cli": len(customers) + 1, "cdi_cli": str(1000 + len(customers) + 1),
                 "cpf_cli": cd.format_cpf(cd.cpf_complete("".join(str(rnd.randint(0, 9)) for _ in range(9)))),
                 "cid_cli": "CANOAS", "ema_cli": ""})
    customers.append(twin)
    jobs = ["COMERCIANTE", "PROFESSORA", "ENGENHEIRO", "APOSENTADA", "MÉDICO", "ESTUDANTE"]
    extra = []
    for c in customers[1:]:
        extra.append({"cod_cli": c["cod_cli"], "c01_cli": rnd.choice(jobs),
                      "c02_cli": rnd.choice(["CASADO", "SOLTEIRA", "VIÚVO"]),
                      "c03_cli": "SIM" if c["cod_cli"] % 5 == 0 else "NÃO",
                      "c04_cli": rnd.choice(["LOJA", "TELEFONE", "INTERNET"]), "c05_cli": "", "c06_cli": "",
                      "c07_cli": "", "c08_cli": "", "c09_cli": money(rnd.choice([1500, 2800, 4200, 7500])),
                      "c10_cli": money(rnd.randint(0, 40) * 10)})
    products = [it for it in items if it["tip_ite"] == "1"]
    services = [it for it in items if it["tip_ite"] == "3"]
    purchases, num = [], 0
    for c in customers[1:]:
        for kind in (products, products, services):
            if rnd.random() < 0.4:
                continue
            num += 1
            purchases.append({"num_pcli": num, "cli_pcli": c["cod_cli"], "pro_pcli": rnd.choice(kind)["cdi_ite"],
                              "dat_pcli": f"2025-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d}"})
    chart = [("1", "ATIVO"), ("1.1", "ATIVO CIRCULANTE"), ("1.1.01", "CAIXA GERAL"),
             ("1.1.02", "BANCOS CONTA MOVIMENTO"), ("1.1.03", "CLIENTES A RECEBER"), ("1.1.04", "ESTOQUE DE MERCADORIAS"),
             ("1.2", "ATIVO NÃO CIRCULANTE"), ("1.2.01", "MÓVEIS E UTENSÍLIOS"), ("1.2.02", "VEÍCULOS"),
             ("2", "PASSIVO"), ("2.1", "PASSIVO CIRCULANTE"), ("2.1.01", "FORNECEDORES"),
             ("2.1.02", "SALÁRIOS A PAGAR"), ("2.1.03", "IMPOSTOS A RECOLHER"), ("2.2", "PATRIMÔNIO LÍQUIDO"),
             ("2.2.01", "CAPITAL SOCIAL"), ("3", "RECEITAS"), ("3.1", "RECEITAS OPERACIONAIS"),
             ("3.1.01", "VENDAS DE MERCADORIAS"), ("3.1.02", "PRESTAÇÃO DE SERVIÇOS"), ("4", "DESPESAS"),
             ("4.1", "DESPESAS OPERACIONAIS"), ("4.1.01", "ÁGUA E ENERGIA ELÉTRICA"), ("4.1.02", "ALUGUÉIS"),
             ("4.1.03", "COMISSÕES DE VENDEDORES")]
    accounts = [{"cde_pla": code, "cdr_pla": n, "nom_pla": name, "cvm_pla": code}
                for n, (code, name) in enumerate(chart, 1)]
    managerial = [{"cde_pla": code, "cdr_pla": n, "nom_pla": name, "cvm_pla": ""}
                  for n, (code, name) in enumerate(
                      [("1", "RESULTADO DA LOJA"), ("1.1", "RECEITAS DA LOJA"), ("1.1.01", "VENDAS NO BALCÃO"),
                       ("1.1.02", "VENDAS A PRAZO"), ("1.2", "CUSTOS DA LOJA"), ("1.2.01", "REPOSIÇÃO DE ESTOQUE"),
                       ("1.2.02", "MANUTENÇÃO"), ("2", "ADMINISTRAÇÃO"), ("2.1", "PESSOAL"),
                       ("2.1.01", "SALÁRIOS E ENCARGOS"), ("2.1.02", "PRÓ-LABORE")], 1)]
    return extra, purchases, accounts, managerial


def competences(n):
    """The twelve competences of 2025: each month's first and last day, due on the
    tenth of the next (table 3 due on the twentieth)."""
    out = {}
    for m in range(1, 13):
        last = (datetime.date(2025 + m // 12, m % 12 + 1, 1) - datetime.timedelta(days=1)).day
        due = datetime.date(2025 + m // 12, m % 12 + 1, 20 if n == 3 else 10)
        out.update({f"i{m:02d}_rec": f"2025-{m:02d}-01", f"f{m:02d}_rec": f"2025-{m:02d}-{last:02d}",
                    f"v{m:02d}_rec": due.isoformat()})
    return out


def registry_listing_rows(items):
    """Rows of the registry listings' tables: kits and inputs, accounts and
    registries, index and tax tables, the fiscal return attachments, processes
    and protocols, batches, storage and the statements. Fixed values, so the
    rows above do not change."""
    goods = [it for it in items if it["tip_ite"] == "1"]
    central = {
        # Two kits and one product made with two inputs ("S").
        "TbCit": [{"num_cit": n, "cip_cit": p, "cif_cit": c, "qtd_cit": q, "tip_cit": t}
                  for n, (p, c, q, t) in enumerate((
                      (goods[0], goods[1], "2.00", "N"), (goods[0], goods[2], "1.00", "N"),
                      (goods[5], goods[6], "3.00", "N"), (goods[10], goods[11], "0.50", "S"),
                      (goods[10], goods[12], "0.25", "S")), 1)
                  for p, c in [(p["cdi_ite"], c["cdi_ite"])]],
        "TbPro": [{"cod_pro": c, "nom_pro": n, "prd_pro": goods[c]["cdi_ite"], "ass_opr": 0} for c, n in (
            (1, "CONFERÊNCIA DE VALIDADE NA ENTRADA"), (2, "REPOSIÇÃO DE GÔNDOLA"), (3, "INVENTÁRIO MENSAL"))],
        "TbCor": [{"cod_cor": c, "nom_cor": n, "r_d_cor": rd} for c, n, rd in (
            (1, "VENDAS DA LOJA", "R"), (2, "ENERGIA ELÉTRICA", "D"), (3, "FOLHA DE PAGAMENTO", "D"),
            (4, "SERVIÇOS PRESTADOS", "R"))],
        "TbObs": [{"cod_obs": c, "desc_obs": d, "obs_obs": o} for c, d, o in (
            (1, "TROCA", "Trocas somente com a nota fiscal, em até 30 dias."),
            (2, "ENTREGA", "Entrega em até 48 horas na região metropolitana."),
            (3, "GARANTIA", "Garantia do fabricante conforme o manual do produto."))],
        "TbQuebTec": [{"cod_qbt": c, "des_qbt": d, "per_qbt": pc, "int_qbt": i, "ite_qbt": goods[k]["cdi_ite"]}
                      for c, d, pc, i, k in ((1, "QUEBRA DE GRÃOS", "0.50", 30, 0), (2, "PERDA DE HORTIFRUTI", "2.00", 7, 3),
                                             (3, "EVAPORAÇÃO", "0.20", 90, 8))],
        # Table 1 with its rows out of order, table 2 with none, an orphan row of table 9.
        "TbDumC": [{"cod_dum": c, "des_dum": d, "ite_dum": goods[k]["cdi_ite"]} for c, d, k in (
            (1, "SOJA EM GRÃO", 0), (2, "MILHO EM GRÃO", 1), (3, "TRIGO", 2))],
        "TbDumD": [{"cod_dum": c, "per_dum": u, "des_dum": d} for c, u, d in (
            (1, "15.000", "2.500"), (1, "13.000", "0.000"), (1, "14.500", "1.750"), (1, "14.000", "1.000"),
            (3, "13.500", "0.500"), (3, "16.000", "3.000"), (9, "20.000", "9.000"))],
    }
    # The five statements: items coded by level (each digit a level, 100 / 110 / 111),
    # linked to accounts (origin 1) or to other items (origin 2).
    statements = {
        "Dre": ([(100, "RECEITA BRUTA", 2), (110, "VENDAS DE MERCADORIAS", 1), (120, "PRESTAÇÃO DE SERVIÇOS", 1),
                 (200, "DEDUÇÕES DA RECEITA", 1), (210, "IMPOSTOS SOBRE VENDAS", 1), (300, "LUCRO BRUTO", 2)],
                [(100, "110"), (100, "120"), (110, "3.1.01"), (120, "3.1.02"), (200, "2.1.03"), (210, "2.1.03"),
                 (300, "100"), (300, "200"), (300, "900")]),
        "Delpa": ([(100, "LUCROS ACUMULADOS NO INÍCIO", 1), (110, "AJUSTES DE EXERCÍCIOS ANTERIORES", 1),
                   (200, "LUCRO LÍQUIDO DO EXERCÍCIO", 1), (300, "SALDO NO FIM DO EXERCÍCIO", 2)],
                  [(100, "2.2.01"), (110, "2.2.01"), (200, "3.1.01"), (200, "4.1.01"), (300, "100"), (300, "200")]),
        "Doar": ([(100, "ORIGENS DOS RECURSOS", 2), (110, "DAS OPERAÇÕES", 1), (120, "DOS SÓCIOS", 1),
                  (200, "APLICAÇÕES DOS RECURSOS", 1), (210, "AQUISIÇÃO DE IMOBILIZADO", 1)],
                 [(100, "110"), (100, "120"), (110, "3.1.01"), (120, "2.2.01"), (200, "1.2.01"), (210, "1.2.02")]),
        "Dmpl": ([(100, "CAPITAL SOCIAL", 1), (110, "AUMENTO DE CAPITAL", 1), (200, "RESERVAS", 1),
                  (300, "PATRIMÔNIO LÍQUIDO TOTAL", 2)],
                 [(100, "2.2.01"), (110, "2.2.01"), (200, "2.2.01"), (300, "100"), (300, "200")]),
        "Dvcc": ([(100, "CAPITAL CIRCULANTE NO INÍCIO", 1), (110, "ATIVO CIRCULANTE", 1), (111, "DISPONIBILIDADES", 1),
                  (120, "PASSIVO CIRCULANTE", 1), (200, "VARIAÇÃO DO CAPITAL CIRCULANTE", 2)],
                 [(110, "1.1"), (111, "1.1.01"), (111, "1.1.02"), (120, "2.1"), (200, "110"), (200, "120")]),
    }
    for name, (items_, links_) in statements.items():
        m, d = name.lower() + "m", name.lower() + "d"
        central["Tb" + name + "M"] = [{"cod_" + m: c, "des_" + m: t, "org_" + m: o} for c, t, o in items_]
        central["Tb" + name + "D"] = [{"cod_" + d: c, "vin_" + d: v} for c, v in links_]
    company = {
        "TbPPd": [{"cod_ppd": c, "cli_ppd": cli, "org_ppd": org, "dat_ppd": d, "sit_ppd": s, "his_ppd": h,
                   "enc_ppd": e} for c, cli, org, d, s, h, e in (
            (1, 2, 1, "2025-02-03", 0, "PEDIDO DE ALVARÁ DE FUNCIONAMENTO", ""),
            (2, 2, 2, "2025-03-10", 1, "RESTITUIÇÃO DE ICMS", ""),
            (3, 5, 1, "2025-04-22", 4, "RENOVAÇÃO DE LICENÇA SANITÁRIA", "2025-06-30"),
            (4, 8, 3, "2025-05-15", 2, "PARCELAMENTO DE DÉBITOS", ""),
            # Within the listings' default period of the last 30 days.
            (5, 2, 2, "hoje-4", 0, "COMPENSAÇÃO DE CRÉDITOS DE ICMS", ""),
            (6, 13, 3, "hoje-11", 1, "NEGOCIAÇÃO DE DÉBITOS EM ATRASO", ""),
            (7, 5, 1, "hoje-20", 4, "ALVARÁ DE REFORMA DA LOJA", "hoje-2"))],
        "TbProt": [{"cod_prt": c, "cli_prt": cli, "dat_prt": d, "tip_prt": t, "doc_prt": doc, "his_prt": h,
                    "ent_prt": en, "rec_prt": r} for c, cli, d, t, doc, h, en, r in (
            (1, 2, "2025-02-04", 0, "NF 1234", "DOCUMENTOS FISCAIS DE JANEIRO", "ADMIN", "CONTADOR"),
            (2, 5, "2025-03-12", 1, "GUIA DARF", "GUIA DE RECOLHIMENTO", "GERENTE", "CLIENTE"),
            (3, 2, "2025-04-01", 0, "CONTRATO", "CONTRATO SOCIAL ALTERADO", "ADMIN", "JUNTA COMERCIAL"),
            (4, 13, "hoje-3", 1, "NF 5678", "NOTAS FISCAIS DO MÊS", "GERENTE", "CONTADOR"),
            (5, 5, "hoje-16", 0, "CERTIDÃO", "CERTIDÃO NEGATIVA DE DÉBITOS", "ADMIN", "CLIENTE"))],
        "TbLctAlt": [{"num_lct": n, "dat_lct": d, "cfd_lct": cd_, "cfc_lct": cc, "val_lct": v, "chd_lct": 1,
                      "hvd_lct": h, "tip_lct": t, "opr_lct": "ADMIN", "lot_lct": "1", "orl_lct": o}
                     for n, d, cd_, cc, v, h, t, o in (
            (1, "2025-01-15", "1.1.01", "3.1.01", "1500.00", "VENDAS DO DIA", "a", "AZ0001"),
            (2, "2025-01-20", "4.1.01", "1.1.02", "320.45", "CONTA DE ENERGIA", "e", "AZ0002"),
            (3, "2025-02-05", "2.1.01", "1.1.02", "2100.00", "PAGAMENTO DE FORNECEDOR", "E", "AZ0003"),
            (4, "2025-02-07", "1.1.02", "1.1.01", "800.00", "DEPÓSITO", "a", "CX0001"),
            (5, "hoje-2", "1.1.01", "3.1.02", "450.00", "SERVIÇOS DO DIA", "a", "AZ0005"),
            (6, "hoje-9", "4.1.02", "1.1.02", "2300.00", "ALUGUEL DA LOJA", "e", "AZ0006"))],
        "TbCtl": [{"num_lot": n, "ini_lot": i, "fim_lot": f, "deb_lot": db, "cre_lot": cr, "sta_lot": "F"}
                  for n, i, f, db, cr in ((1, "2025-01-01", "2025-01-31", "4820.45", "4820.45"),
                                          (2, "2025-02-01", "2025-02-28", "2900.00", "2900.00"))],
        "TbTot": [{"cod_tot": 1, "deb_tot": "7720.45", "cre_tot": "7720.45"}],
        "TbFnl": [{"num_fnl": n, "ini_fnl": i, "fim_fnl": f} for n, i, f in (
            (1, "2025-01-01", "2025-01-31"), (2, "2025-02-01", "2025-02-28"))],
    }
    months = {2024: [1, 2, 3, 5, 6, 9, 12], 2025: [1, 2, 3, 4, 7, 8]}
    standard = {
        "TbJur": [{"cod_jur": c, "nom_jur": n, "mul_jur": m, "jur_jur": j} for c, n, m, j in (
            (1, "PADRÃO", "2.00", "1.00"), (2, "CLIENTES ESPECIAIS", "0.00", "0.50"), (3, "ATRASO LONGO", "2.00", "3.00"))],
        "TbOrg": [{"cod_org": c, "nom_org": n, "end_org": e, "nro_org": nr, "bai_org": "CENTRO", "cid_org": "PORTO ALEGRE",
                   "uf_org": "RS", "cep_org": cep, "fon_org": f, "con_org": ""} for c, n, e, nr, cep, f in (
            (1, "PREFEITURA MUNICIPAL DE PORTO ALEGRE", "PRAÇA MONTEVIDÉU", "10", "90010-170", "(51) 3289-1000"),
            (2, "SECRETARIA DA FAZENDA DO RS", "AV. MAUÁ", "1155", "90030-080", "(51) 3214-5000"),
            (3, "RECEITA FEDERAL DO BRASIL", "AV. LOUREIRO DA SILVA", "445", "90010-420", "(51) 3455-2000"))],
        "TbUfir": [{"dat_ufi": f"2000-{m:02d}-01", "val_ufi": f"{0.9 + m / 100:.4f}"} for m in range(1, 13)]
        + [{"dat_ufi": d, "val_ufi": v} for d, v in (("hoje-25", "1.0641"), ("hoje-5", "1.0641"))],
        "TbUpf": [{"dat_upf": f"2025-{m:02d}-01", "val_upf": f"{25.5 + m / 10:.4f}"} for m in range(1, 13)]
        + [{"dat_upf": d, "val_upf": v} for d, v in (("hoje-25", "27.1200"), ("hoje-5", "27.3400"))],
        "TbSelic": [{"ano_slc": str(y), "mes_slc": f"{m:02d}", "per_slc": f"{0.8 + m / 100:.2f}", "ass_opr": 0}
                    for y, ms in months.items() for m in ms],
        "TbSimp": [simples()],
        # This year's table (the listing's year is typed) and last year's.
        "TbDep": [{"ano_dep": a, "ind_dep": i, "min_dep": "50.00", "dec_dep": "DECRETO 46.137", "psi_dep": p}
                  for a, i, p in (("ano-1", 1, "0.00"), ("ano", 2, "10.00"))],
        "TbFde": [{"ano_fde": a, "num_fde": n, "ini_fde": i, "fim_fde": f, "des_fde": d, "fun_fde": fu}
                  for a in ("ano-1", "ano")
                  for n, i, f, d, fu in ((1, "0.00", "100000.00", "50.00", 0), (2, "100000.01", "240000.00", "30.00", 5),
                                         (3, "240000.01", "480000.00", "15.00", 10))],
        "TbCae": [{"cod_cae": c, "nom_cae": n} for c, n in (
            ("5211-7", "COMÉRCIO VAREJISTA DE MERCADORIAS EM GERAL"), ("5212-5", "COMÉRCIO VAREJISTA DE ALIMENTOS"))],
        "TbCnae": [{"cod_cna": c, "nom_cna": n} for c, n in (
            ("4711-3/02", "COMÉRCIO VAREJISTA DE MERCADORIAS - SUPERMERCADOS"),
            ("4712-1/00", "COMÉRCIO VAREJISTA DE MERCADORIAS - MINIMERCADOS"),
            ("4721-1/02", "PADARIA E CONFEITARIA"))],
        # Interval codes "0".."3", base codes "0".."8", a table to offset, and a year of competences.
        "TbRec": [dict({"num_rec": n, "nom_rec": nm, "cod_rec": c, "tip_rec": t, "bas_rec": b, "ctc_rec": ct,
                        "con_rec": "0.00", "mul_rec": "0.33", "var_rec": va, "slc_rec": sl, "pac_rec": "0.00",
                        "vmp_rec": "100.00", "lim_rec": "20.00", "cot_rec": 6, "vmr_rec": "10.00"},
                       **competences(n))
                  for n, nm, c, t, b, ct, va, sl in (
            (1, "ICMS NORMAL", "0221", "0", "1", 0, "S", "S"), (2, "ICMS SUBSTITUIÇÃO", "0223", "0", "0", 1, "N", "S"),
            (3, "ISSQN", "1701", "1", "8", 0, "N", "N"), (4, "IRPJ LUCRO PRESUMIDO", "2089", "2", "2", 0, "S", "N"),
            (5, "PIS LUCRO REAL", "6912", "3", "5", 4, "N", "S"))],
        "TbBen": [{"cod_ben": c, "des_ben": d} for c, d in ((1, "CRÉDITO PRESUMIDO"), (2, "REDUÇÃO DE BASE DE CÁLCULO"))],
        "TbIse": [{"cod_ise": c, "des_ise": d} for c, d in ((1, "HORTIFRUTIGRANJEIROS"), (2, "LIVROS E JORNAIS"))],
        "TbOut": [{"cod_out": c, "des_out": d} for c, d in ((1, "SUSPENSÃO"), (2, "DIFERIMENTO"))],
        "TbPai": [{"cod_pai": c, "nom_pai": n, "sig_pai": s} for c, n, s in (
            (1058, "BRASIL", "BRA"), (639, "ARGENTINA", "ARG"), (8451, "URUGUAI", "URY"))],
        "TbTrans": [{"cod_tra": c, "des_tra": d, "tip_tra": t} for c, d, t in (
            (1, "TRANSFERÊNCIA DE SALDO CREDOR", "C"), (2, "TRANSFERÊNCIA DE SALDO DEVEDOR", "D"))],
        "TbLocais": [{"cod_loc": c, "nom_loc": n} for c, n in (
            (1, "DEPÓSITO CENTRAL"), (2, "CÂMARA FRIA"), (3, "SALÃO DE VENDAS"))],
    }
    return central, company, standard


def main():
    g = Gen()
    standard_tables(g)
    groups, items, classes = products(g)
    customers, sellers, suppliers, carriers = people(g)
    for s, f in zip(sellers, suppliers[:3]):
        s["for_ven"] = f["cod_for"]  # sellers who represent a supplier
    banks, histories, revenues, centres, situations, links, couples = registries(g, items, suppliers)
    extra, purchases, accounts, managerial = listing_rows(customers, items)
    for table, rows in (("TbCli2", extra), ("TbPCli", purchases), ("TbPla", accounts), ("TbPlaG", managerial),
                        ("TbGru", groups), ("TbIte", items), ("TbCla", classes), ("TbCli", customers),
                        ("TbVen", sellers), ("TbFor", suppliers), ("TbTra", carriers), ("TbCond", conditions()),
                        ("TbBan", banks), ("TbHis", histories), ("TbRed", revenues), ("TbCen", centres),
                        ("TbSitua", situations), ("TbRif", links), ("TbNoivos", couples),
                        ("TbLnv", gift_lists()), ("TbLnvD", gift_list_items(items))):
        put("001", table, rows)
    company_rows("001", g, items)
    company_rows("002", g, items)
    central, company, standard = registry_listing_rows(items)
    for table, rows in central.items():
        put("001", table, rows)
    for table, rows in company.items():
        put("001", table, rows)
    for table, rows in standard.items():
        put("", table, rows)
    print(f"{len(items)} products, {len(customers)} customers")


if __name__ == "__main__":
    main()
