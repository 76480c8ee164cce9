#!/usr/bin/env bash
# Makes the rosters for `pelmaro-bench workbook`: 100,000 x 5 as .xlsx (python3-xlsxwriter) and
# 60,000 x 5 as .xls (python3-xlwt), into the folder given (default /tmp).
set -euo pipefail
out=${1:-/tmp}
/usr/bin/python3 - "$out" <<'PY'
import sys, datetime, xlsxwriter, xlwt
out = sys.argv[1]
surnames = "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨"
def row(i):
    return (surnames[i % 16] + "同学" + str(i), "S%06d" % i, i % 60 + 1,
            datetime.datetime(2010, 1, 1) + datetime.timedelta(days=i % 3000), i % 2 == 0)
wb = xlsxwriter.Workbook(f"{out}/roster_100k.xlsx")
ws = wb.add_worksheet("名单")
date = wb.add_format({"num_format": "yyyy-mm-dd"})
for i in range(100000):
    name, no, seat, born, flag = row(i)
    ws.write_string(i, 0, name); ws.write_string(i, 1, no); ws.write_number(i, 2, seat)
    ws.write_datetime(i, 3, born, date); ws.write_boolean(i, 4, flag)
wb.close()
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("名单")
date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for i in range(60000):
    name, no, seat, born, flag = row(i)
    ws.write(i, 0, name); ws.write(i, 1, no); ws.write(i, 2, seat)
    ws.write(i, 3, born, date); ws.write(i, 4, flag)
wb.save(f"{out}/roster_60k.xls")
PY
ls -l "$out/roster_100k.xlsx" "$out/roster_60k.xls"
