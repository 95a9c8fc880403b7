#!/bin/sh
# Writes the tables that other programs produce, and the values
# python3-dbfread reads from them (*.expect), into this folder. Run once by
# hand; CI uses the committed results and needs none of these packages.
#   apt-get install python3-dbfread python3-dbf shapelib \
#                   libreoffice-calc-nogui libreoffice-base-drivers
#   sh make_fixtures.sh [folder of further tables to compute *.expect for]
set -e
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
py=/usr/bin/python3

# shapelib: numbers with decimals, a record of empty values ("****...")
rm -f shapelib_numbers.dbf
dbfcreate shapelib_numbers.dbf -s LABEL 12 -n COUNT 6 0 -n LEVEL 10 3 -n NEG 8 2
dbfadd shapelib_numbers.dbf "first" 1 2.5 -1.25
dbfadd shapelib_numbers.dbf "second" 22 -0.125 0
dbfadd shapelib_numbers.dbf "" "" "" ""
dbfadd shapelib_numbers.dbf "fourth" 333 1000.001 -99.99

# python3-dbf: numbers, logicals, dates, a deleted record, empty fields
rm -f pydbf_mixed.dbf
$py - <<'PY'
import dbf, datetime
t = dbf.Table('pydbf_mixed.dbf', 'NAME C(10); QTY N(8,2); OK L; DAY D; NOTE C(20)', dbf_type='db3')
t.open(dbf.READ_WRITE)
for r in [('alpha', 1.5, True, datetime.date(2024, 1, 31), 'first row'),
          ('beta', -2.25, False, datetime.date(1999, 12, 1), 'to be deleted'),
          ('gamma', None, None, None, ''),
          ('delta', 1000.01, True, datetime.date(2000, 2, 29), 'last row')]:
    t.append(r)
for rec in t:
    if rec.name.strip() == 'beta':
        dbf.delete(rec)
t.close()
PY

# LibreOffice Calc: numbers, logicals (TRUE/FALSE read as such), dates,
# texts, an empty number and date
tmp=$(mktemp -d)
cat > "$tmp/lo_mixed.csv" <<'CSV'
NAME,VALUE,FLAG,DAY,NOTE
alpha,1.5,TRUE,2024-01-31,first row
beta,-2.25,FALSE,1999-12-01,
gamma,,TRUE,,empty number
delta,1000.125,FALSE,2000-02-29,last row
CSV
HOME="$tmp" soffice --headless --infilter="CSV:44,34,76,1,,1033,false,true" \
  --convert-to dbf --outdir "$here" "$tmp/lo_mixed.csv"
rm -rf "$tmp"

# What python3-dbfread reads (for the tables of a further folder: into
# shared/): per table the load's error number (1 for a
# version byte other than 3, 4 without D, F, L or N field, else 0) and per
# numeric field its values ("-" for none, dates as yyyy-mm-dd, logicals 1/0).
$py - "$here" "$@" <<'PY'
import sys, os, glob, dbfread
out = sys.argv[1]
for folder in sys.argv[1:]:
    for path in sorted(glob.glob(os.path.join(folder, '*.dbf'))):
        t = dbfread.DBF(path, load=True, encoding='cp1252', ignore_missing_memofile=True)
        numeric = [f for f in t.fields if f.type in 'DFLN']
        error = 1 if t.header.dbversion != 3 else (4 if not numeric else 0)
        def text(v):
            if v is None: return '-'
            if hasattr(v, 'year'): return '%04d-%02d-%02d' % (v.year, v.month, v.day)
            if v is True: return '1'
            if v is False: return '0'
            return repr(float(v))
        target = out if folder == out else os.path.join(out, 'shared')
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(target, os.path.basename(path)[:-4] + '.expect'), 'w') as f:
            f.write('error %d\nrows %d\n' % (error, len(t.records) if error == 0 else 0))
            if error == 0:
                for fld in numeric:
                    f.write('channel %s %s %s\n' % (fld.name, fld.type, ' '.join(text(r[fld.name]) for r in t.records)))
PY
