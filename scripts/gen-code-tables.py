#!/usr/bin/env python3
"""Generates the GB-to-Big5 and Big5-to-GB code tables.

    scripts/gen-code-tables.py [--check]

Writes data/GB.DAT, data/BIG5.DAT and src/text/eten_extension.inc. With --check, writes nothing
and fails when the committed files differ from what would be generated.

Sources, all from Debian packages:
  - OpenCC's character dictionaries (opencc, libopencc-data), dumped as text by opencc_dict:
    STCharacters (simplified -> traditional forms) and TSCharacters (traditional -> simplified),
    with TWVariants and TWVariantsRev for the Taiwan forms that Big5 holds.
  - glibc's iconv converters CP936 and CP950, called through ctypes, so that every code written
    into a table is one the program's own iconv calls can read back.
  - Perl's Encode "big5-eten" (libperl), for the ETEN extension cells C6A1-C8FE. CP950 leaves
    those cells to user-defined characters (private-use code points); the circled digits, kana
    and Cyrillic letters of GB2312 live there in Big5. eten_extension.inc pairs each such
    private-use code point with its character, and the program swaps them around its CP950
    calls, so "①" and "ィべント" survive the round trip.

Table layouts (little-endian uint16, no header):
  GB.DAT   8178 values; entry (a-0xA1)*94 + (b-0xA1) for GB lead a 0xA1-0xF7, trail b 0xA1-0xFE;
           value = Big5 code of the cell's character in traditional script.
  BIG5.DAT 14758 values; lead a 0xA1-0xFE, trail b 0x40-0x7E (entry (a-0xA1)*157 + b-0x40) or
           0xA1-0xFE (entry (a-0xA1)*157 + 63 + b-0xA1); value = GBK code of the simplified form.

A cell with no counterpart gets the full-width question mark (Big5 0xA148 in GB.DAT, GBK 0xA3BF
in BIG5.DAT): visible, as wide as the character it stands for, and never 0, which would put a
NUL into the text.
"""

import ctypes
import ctypes.util
import os
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OPENCC_DIR = "/usr/share/opencc"

GB_ENTRIES = 87 * 94
BIG5_ENTRIES = 94 * 157
BIG5_REPLACEMENT = 0xA148  # "？" in Big5
GBK_REPLACEMENT = 0xA3BF   # "？" in GBK

# CP950 maps the ETEN extension cells C6A1-C8FE to these private-use code points.
ETEN_FIRST_CELL = (0xC6, 0xA1)
ETEN_LAST_CELL = (0xC8, 0xFE)


class Iconv:
    """glibc iconv through ctypes: the same converters the program calls."""

    E2BIG, EILSEQ, EINVAL = 7, 84, 22

    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p] + [
            ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)] * 2
        self.libc.iconv_close.argtypes = [ctypes.c_void_p]
        self.handles = {}

    def convert(self, to_code, from_code, data):
        """Whole conversion of data, or None when any part of it is not convertible."""
        key = (to_code, from_code)
        if key not in self.handles:
            cd = self.libc.iconv_open(to_code.encode(), from_code.encode())
            if cd in (None, ctypes.c_void_p(-1).value, 2**64 - 1):
                sys.exit(f"gen-code-tables: iconv cannot convert {from_code} to {to_code}")
            self.handles[key] = cd
        cd = self.handles[key]
        self.libc.iconv(cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        out_size = 16 + 8 * len(data)
        outbuf = ctypes.create_string_buffer(out_size)
        in_ptr = ctypes.cast(inbuf, ctypes.c_char_p)
        in_left = ctypes.c_size_t(len(data))
        out_ptr = ctypes.cast(outbuf, ctypes.c_char_p)
        out_left = ctypes.c_size_t(out_size)
        rc = self.libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                             ctypes.byref(out_ptr), ctypes.byref(out_left))
        if rc == ctypes.c_size_t(-1).value or in_left.value != 0:
            return None
        # Flush any shift state; the double-byte codes have none, but be exact.
        self.libc.iconv(cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left))
        return outbuf.raw[: out_size - out_left.value]


def is_private_use(ch):
    return 0xE000 <= ord(ch) <= 0xF8FF


def dump_opencc(name):
    """{character: [forms in OpenCC's order]} from one .ocd2 character dictionary."""
    src = os.path.join(OPENCC_DIR, name + ".ocd2")
    if not os.path.exists(src):
        sys.exit(f"gen-code-tables: {src} missing (install opencc and libopencc-data)")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, name + ".txt")
        subprocess.run(["opencc_dict", "-i", src, "-o", out, "-f", "ocd2", "-t", "text"], check=True)
        table = {}
        with open(out, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line:
                    continue
                key, _, forms = line.partition("\t")
                if len(key) == 1:
                    table[key] = forms.split(" ")
        return table


def eten_cells():
    """{(lead, trail): character} for the ETEN extension cells, from Perl's big5-eten."""
    script = r'''
use Encode;
for my $a (0xC6 .. 0xC8) {
  for my $b ((0x40 .. 0x7E), (0xA1 .. 0xFE)) {
    my $s = eval { decode("big5-eten", pack("C2", $a, $b), Encode::FB_CROAK) };
    next unless defined $s && length($s) == 1;
    printf "%02X%02X %X\n", $a, $b, ord($s);
  }
}
'''
    try:
        out = subprocess.run(["perl", "-MEncode::TW", "-e", script], check=True, capture_output=True,
                             text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit(f"gen-code-tables: Perl with Encode::TW is needed for the ETEN cells ({e})")
    cells = {}
    for line in out.splitlines():
        code, cp = line.split()
        cell = (int(code[:2], 16), int(code[2:], 16))
        if ETEN_FIRST_CELL <= cell <= ETEN_LAST_CELL:
            cells[cell] = chr(int(cp, 16))
    return cells


class Codes:
    def __init__(self):
        self.iconv = Iconv()
        # private-use code point CP950 gives an ETEN cell <-> the character the cell holds
        self.eten_by_pua = {}
        self.eten_by_char = {}
        for cell, ch in sorted(eten_cells().items()):
            pua = self.decode(bytes(cell), "CP950", raw=True)
            if pua is None or not is_private_use(pua) or is_private_use(ch):
                continue
            if self.encode(ch, "CP950", raw=True) is not None:
                continue  # CP950 already has the character elsewhere; keep one code per character
            if ch in self.eten_by_char:
                continue
            self.eten_by_pua[pua] = ch
            self.eten_by_char[ch] = pua

    def decode(self, data, code, raw=False):
        out = self.iconv.convert("UTF-8", code, data)
        if out is None:
            return None
        text = out.decode("utf-8")
        if len(text) != 1:
            return None
        if raw:
            return text
        if code == "CP950" and text in self.eten_by_pua:
            return self.eten_by_pua[text]
        return None if is_private_use(text) else text

    def encode(self, ch, code, raw=False):
        if not raw and code == "CP950" and ch in self.eten_by_char:
            ch = self.eten_by_char[ch]
        out = self.iconv.convert(code, "UTF-8", ch.encode("utf-8"))
        if out is None or len(out) != 2:
            return None
        return out[0] << 8 | out[1]


def counterpart(ch, candidates, target_code, codes):
    """Code of the first candidate form that target_code has; else the character's own code."""
    for form in candidates + [ch]:
        if len(form) == 1:
            code = codes.encode(form, target_code)
            if code is not None:
                return code
    return None


def traditional_forms(ch, st, tw):
    """OpenCC's traditional forms in its order, each preceded by its Taiwan variant, since Big5
    has the Taiwan forms (為, 眾, 啟) rather than OpenCC's (爲, 衆, 啓)."""
    forms = []
    for form in st.get(ch, [ch]):
        forms += tw.get(form, []) + [form]
    return forms


def simplified_forms(ch, ts, tw_rev):
    """OpenCC's simplified forms; a Taiwan form it lacks is taken through its OpenCC form."""
    if ch in ts:
        return ts[ch]
    forms = []
    for form in tw_rev.get(ch, []):
        forms += ts.get(form, [form])
    return forms


def build_gb(codes, st, tw):
    values, missing = [], 0
    for k in range(GB_ENTRIES):
        cell = bytes([0xA1 + k // 94, 0xA1 + k % 94])
        ch = codes.decode(cell, "CP936")
        code = counterpart(ch, traditional_forms(ch, st, tw), "CP950", codes) if ch else None
        if code is None:
            code, missing = BIG5_REPLACEMENT, missing + 1
        values.append(code)
    return values, missing


def big5_cell(k):
    a, t = 0xA1 + k // 157, k % 157
    return bytes([a, 0x40 + t if t < 63 else 0xA1 + t - 63])


def build_big5(codes, ts, tw_rev):
    values, missing = [], 0
    for k in range(BIG5_ENTRIES):
        ch = codes.decode(big5_cell(k), "CP950")
        code = counterpart(ch, simplified_forms(ch, ts, tw_rev), "CP936", codes) if ch else None
        if code is None:
            code, missing = GBK_REPLACEMENT, missing + 1
        values.append(code)
    return values, missing


def pack(values):
    return b"".join(bytes([v & 0xFF, v >> 8]) for v in values)


def eten_source(codes):
    lines = [
        "// Generated by scripts/gen-code-tables.py; do not edit.",
        "// ETEN extension cells of Big5 that CP950 reads as private-use characters:",
        "// {private-use code point, character of the cell}, sorted by the first.",
    ]
    for pua, ch in sorted(codes.eten_by_pua.items()):
        lines.append(f"{{0x{ord(pua):04X}, 0x{ord(ch):04X}}},  // {ch}")
    return ("\n".join(lines) + "\n").encode("utf-8")


def main():
    check = "--check" in sys.argv[1:]
    codes = Codes()
    gb, gb_missing = build_gb(codes, dump_opencc("STCharacters"), dump_opencc("TWVariants"))
    big5, big5_missing = build_big5(codes, dump_opencc("TSCharacters"), dump_opencc("TWVariantsRev"))
    assert len(gb) == GB_ENTRIES and len(big5) == BIG5_ENTRIES
    assert 0 not in gb and 0 not in big5
    outputs = {
        os.path.join(TOP, "data", "GB.DAT"): pack(gb),
        os.path.join(TOP, "data", "BIG5.DAT"): pack(big5),
        os.path.join(TOP, "src", "text", "eten_extension.inc"): eten_source(codes),
    }
    stale = []
    for path, data in outputs.items():
        if check:
            with open(path, "rb") as f:
                if f.read() != data:
                    stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    print(f"GB.DAT: {GB_ENTRIES} cells, {gb_missing} without a Big5 counterpart; "
          f"BIG5.DAT: {BIG5_ENTRIES} cells, {big5_missing} without a GBK counterpart; "
          f"{len(codes.eten_by_pua)} ETEN extension characters")
    if stale:
        sys.exit("gen-code-tables: out of date: " + ", ".join(stale))


if __name__ == "__main__":
    main()
