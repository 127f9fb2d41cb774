"""Reader of the VOZ data dictionary source (data/dictionary/*.txt).

Parses the text format described in data/README.md into tables, fields, keys
and indexes, resolves like= tables, and builds the rows of the dictionary
tables TbStr and TbStrD. Standard library only.
"""

import os
import re
import shlex

FOLDER_KINDS = ("standard", "company", "pos", "central")

# Paradox type letters the dictionary may use, and whether they take a size.
SIZED_TYPES = {"A": (1, 255), "M": (1, 240), "B": (0, 240), "G": (0, 240)}
PLAIN_TYPES = {"S", "I", "N", "$", "D", "T", "@", "L", "+"}
BLOB_DEFAULT_SIZE = 10

NAME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9_]{0,24}$")

DES_PREFIX = 11        # characters of des_str before the description
DES_WIDTH = 80         # size of des_str
TITLE_WIDTH = 60       # size of nom_str


class SchemaError(Exception):
    def __init__(self, where, message):
        super().__init__(f"{where}: {message}")
        self.where = where
        self.message = message


class Field:
    def __init__(self, name, ftype, size, description, required, where):
        self.name = name
        self.type = ftype
        self.size = size
        self.description = description
        self.required = required
        self.where = where

    @property
    def type_text(self):
        if self.type in SIZED_TYPES:
            return f"{self.type}{self.size}"
        return self.type


class Index:
    def __init__(self, fields, name, unique, nocase, desc, where):
        self.fields = fields
        self.name = name
        self.unique = unique
        self.nocase = nocase
        self.desc = desc
        self.where = where

    @property
    def options(self):
        return ("U" if self.unique else "") + ("I" if self.nocase else "") + ("D" if self.desc else "")


class Table:
    def __init__(self, name, folders, title, like, where):
        self.name = name
        self.folders = folders
        self.title = title
        self.like = like
        self.where = where
        self.fields = []
        self.key = []
        self.indexes = []

    def field(self, name):
        low = name.lower()
        for f in self.fields:
            if f.name.lower() == low:
                return f
        return None


class Dictionary:
    def __init__(self):
        self.version = None
        self.tables = []

    def table(self, name):
        low = name.lower()
        for t in self.tables:
            if t.name.lower() == low:
                return t
        return None


def parse_type(text, where):
    letter = text[0].upper() if text else ""
    rest = text[1:]
    if letter in SIZED_TYPES:
        lo, hi = SIZED_TYPES[letter]
        if rest == "":
            if letter == "A":
                raise SchemaError(where, f"alpha field needs a size: {text}")
            return letter, BLOB_DEFAULT_SIZE
        if not rest.isdigit() or not lo <= int(rest) <= hi:
            raise SchemaError(where, f"bad size in type {text}")
        return letter, int(rest)
    if text in PLAIN_TYPES:
        return text, 0
    raise SchemaError(where, f"unknown type {text}")


def split_line(line, where):
    try:
        return shlex.split(line, comments=False, posix=True)
    except ValueError as e:
        raise SchemaError(where, f"cannot split line: {e}")


def parse_options(words, allowed, where):
    opts = {}
    for w in words:
        if "=" in w:
            k, v = w.split("=", 1)
        else:
            k, v = w, True
        if k not in allowed:
            raise SchemaError(where, f"unknown option {k}")
        if k in opts:
            raise SchemaError(where, f"option {k} given twice")
        opts[k] = v
    return opts


def parse_file(path, dic):
    table = None
    with open(path, encoding="utf-8") as fh:
        for number, raw in enumerate(fh, 1):
            where = f"{os.path.basename(path)}:{number}"
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            words = split_line(line, where)
            word = words[0]
            if word == "version":
                if table is not None or len(words) != 2 or not words[1].isdigit():
                    raise SchemaError(where, "version takes one number, outside tables")
                if dic.version is not None:
                    raise SchemaError(where, "version given twice")
                dic.version = int(words[1])
            elif word == "table":
                if table is not None:
                    raise SchemaError(where, f"table {table.name} not ended")
                if len(words) < 2 or not NAME_RE.match(words[1]):
                    raise SchemaError(where, "table needs a valid name")
                opts = parse_options(words[2:], ("folder", "title", "like"), where)
                if "folder" not in opts or "title" not in opts:
                    raise SchemaError(where, "table needs folder= and title=")
                folders = opts["folder"].split(",")
                for k in folders:
                    if k not in FOLDER_KINDS:
                        raise SchemaError(where, f"unknown folder kind {k}")
                table = Table(words[1], folders, opts["title"], opts.get("like"), where)
            elif word == "field":
                if table is None:
                    raise SchemaError(where, "field outside a table")
                if len(words) not in (4, 5) or (len(words) == 5 and words[4] != "required"):
                    raise SchemaError(where, "field NAME TYPE \"Description\" [required]")
                if not NAME_RE.match(words[1]):
                    raise SchemaError(where, f"bad field name {words[1]}")
                ftype, size = parse_type(words[2], where)
                table.fields.append(Field(words[1], ftype, size, words[3], len(words) == 5, where))
            elif word == "key":
                if table is None or len(words) != 2:
                    raise SchemaError(where, "key F1;F2 inside a table")
                if table.key:
                    raise SchemaError(where, "key given twice")
                table.key = words[1].split(";")
            elif word == "index":
                if table is None or len(words) < 2:
                    raise SchemaError(where, "index F1;F2 [options] inside a table")
                opts = parse_options(words[2:], ("name", "unique", "nocase", "desc"), where)
                table.indexes.append(Index(words[1].split(";"), opts.get("name", ""),
                                           "unique" in opts, "nocase" in opts, "desc" in opts, where))
            elif word == "end":
                if table is None or len(words) != 1:
                    raise SchemaError(where, "end without table")
                dic.tables.append(table)
                table = None
            else:
                raise SchemaError(where, f"unknown statement {word}")
    if table is not None:
        raise SchemaError(os.path.basename(path), f"table {table.name} not ended")


def resolve_likes(dic):
    for t in dic.tables:
        if not t.like:
            continue
        if t.fields or t.key or t.indexes:
            raise SchemaError(t.where, f"{t.name} has like= and its own fields")
        base = dic.table(t.like)
        if base is None or base.like:
            raise SchemaError(t.where, f"{t.name}: like={t.like} names no plain table")
        t.fields = base.fields
        t.key = base.key
        t.indexes = base.indexes


def load(folder):
    dic = Dictionary()
    names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
    for n in names:
        parse_file(os.path.join(folder, n), dic)
    if dic.version is None:
        raise SchemaError(folder, "no version statement")
    resolve_likes(dic)
    return dic


def des_text(field):
    """des_str of a field row: its type and size in the first 11 characters,
    the description from the 12th on."""
    return field.type_text.ljust(DES_PREFIX) + field.description


# Tables whose indexes are offered by name in a sort menu: each index gets a
# TbStr row (see index_rows).
INDEX_CAPTION_TABLES = {"TBITE"}
INDEX_ORD_BASE = 1000  # ord_str of an index row: above every field position
INDEX_PREFIX = "Índice por "  # DES_PREFIX characters, like a field row's type


def index_rows(t, version):
    """One TbStr row per index of the table (the primary key is index 0):
    cam_str the index's fields in upper case joined by ";", des_str "Índice
    por " and the caption, which for a one-field index is the field's own
    description, so both rows give one caption from the 12th character on."""
    by_name = {f.name.lower(): f for f in t.fields}
    indexes = ([t.key] if t.key else []) + [ix.fields for ix in t.indexes]
    base = 0 if t.key else 1
    rows = []
    for n, fields in enumerate(indexes, base):
        caption = ", ".join(by_name[x.lower()].description for x in fields)
        rows.append({"tab_str": t.name.upper(), "ord_str": INDEX_ORD_BASE + n,
                     "cam_str": ";".join(x.upper() for x in fields), "nom_str": t.title,
                     "des_str": INDEX_PREFIX + caption, "ver_str": version})
    return rows


def tbstr_rows(dic):
    rows = []
    for t in dic.tables:
        tab = t.name.upper()
        rows.append({"tab_str": tab, "ord_str": 0, "cam_str": "", "nom_str": t.title,
                     "des_str": "", "ver_str": dic.version})
        for i, f in enumerate(t.fields, 1):
            rows.append({"tab_str": tab, "ord_str": i, "cam_str": f.name.upper(), "nom_str": t.title,
                         "des_str": des_text(f), "ver_str": dic.version})
        if tab in INDEX_CAPTION_TABLES:
            rows.extend(index_rows(t, dic.version))
    return rows


def tbstrd_rows(dic):
    rows = []
    for t in dic.tables:
        tab = t.name.upper()
        keypos = {k.lower(): i for i, k in enumerate(t.key, 1)}
        for i, f in enumerate(t.fields, 1):
            rows.append({"tab_std": tab, "esp_std": "C", "seq_std": i, "cam_std": f.name.upper(),
                         "tip_std": f.type, "tam_std": f.size, "dec_std": 0,
                         "chv_std": keypos.get(f.name.lower(), 0),
                         "obr_std": "S" if f.required else "N", "nom_std": "", "opc_std": "",
                         "ver_std": dic.version})
        for i, ix in enumerate(t.indexes, 1):
            rows.append({"tab_std": tab, "esp_std": "I", "seq_std": i,
                         "cam_std": ";".join(x.upper() for x in ix.fields),
                         "tip_std": "", "tam_std": 0, "dec_std": 0, "chv_std": 0, "obr_std": "",
                         "nom_std": ix.name, "opc_std": ix.options, "ver_std": dic.version})
    return rows
