"""Check digits of EAN-13 bar codes, CPF and CNPJ numbers."""


def digits(text):
    return "".join(c for c in text if c.isdigit())


def ean13_check(first12):
    total = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(first12))
    return str((10 - total % 10) % 10)


def ean13_valid(code):
    return len(code) == 13 and code.isdigit() and ean13_check(code[:12]) == code[12]


def _mod11_digit(part, weights):
    r = sum(int(c) * w for c, w in zip(part, weights[-len(part):])) % 11
    return str(0 if r < 2 else 11 - r)


CPF_WEIGHTS = list(range(11, 1, -1))
CNPJ_WEIGHTS = [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]


def _complete(base, weights):
    d1 = _mod11_digit(base, weights)
    return base + d1 + _mod11_digit(base + d1, weights)


def _valid(text, length, weights):
    d = digits(text)
    if len(d) != length or d == d[0] * length:
        return False
    return _complete(d[:length - 2], weights) == d


def cpf_complete(first9):
    return _complete(first9, CPF_WEIGHTS)


def cpf_valid(text):
    return _valid(text, 11, CPF_WEIGHTS)


def cnpj_complete(first12):
    return _complete(first12, CNPJ_WEIGHTS)


def cnpj_valid(text):
    return _valid(text, 14, CNPJ_WEIGHTS)


def format_cpf(d):
    return f"{d[0:3]}.{d[3:6]}.{d[6:9]}-{d[9:11]}"


def format_cnpj(d):
    return f"{d[0:2]}.{d[2:5]}.{d[5:8]}/{d[8:12]}-{d[12:14]}"
