#!/usr/bin/python3
# Edits the columns of one sheet of a workbook in LibreOffice, as a user
# would in the spreadsheet, and saves it as .xlsx: a headless LibreOffice of
# its own (private profile under a temporary folder, a private pipe), driven
# through UNO (Debian's python3 with python3-uno).
#
#   edit_columns.py SOFFICE IN.xlsx OUT.xlsx SHEET EDIT...
#
# EDIT is "delete:H" (column H removed, the columns right of it move left)
# or "move:C:V" (column C cut and put in front of column V, as a drag of the
# column would). Exit status 0 when OUT.xlsx was written.
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellAddress, CellRangeAddress


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def column_index(letters):
    n = 0
    for c in letters:
        n = n * 26 + ord(c) - ord("A") + 1
    return n - 1


def edit(sheet, index, what):
    kind, *cols = what.split(":")
    columns = sheet.getColumns()
    if kind == "delete":
        columns.removeByIndex(column_index(cols[0]), 1)
    elif kind == "move":
        src, dst = column_index(cols[0]), column_index(cols[1])
        columns.insertByIndex(dst, 1)
        if src >= dst:
            src += 1
        whole = CellRangeAddress(index, src, 0, src, 1048575)
        sheet.moveRange(CellAddress(index, dst, 0), whole)
        columns.removeByIndex(src, 1)
    else:
        raise SystemExit("unknown edit " + what)


def main():
    soffice, src, out, sheet_name, *edits = sys.argv[1:]
    work = tempfile.mkdtemp(prefix="qv-edit-")
    pipe = "qv_edit_%d" % os.getpid()
    env = dict(os.environ, TMPDIR=work)
    office = subprocess.Popen(
        [soffice, "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(work, "profile")),
         "--headless", "--invisible", "--norestore", "--nolockcheck", "--nodefault",
         "--accept=pipe,name=%s;urp;" % pipe],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        deadline = time.time() + 120
        while ctx is None:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            except Exception:
                if time.time() > deadline or office.poll() is not None:
                    raise SystemExit("LibreOffice did not answer")
                time.sleep(0.3)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(src)), "_blank", 0,
                                           (prop("Hidden", True),))
        sheets = doc.getSheets()
        sheet = sheets.getByName(sheet_name)
        index = list(sheets.getElementNames()).index(sheet_name)
        for what in edits:
            edit(sheet, index, what)
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)),
                       (prop("FilterName", "Calc MS Excel 2007 XML"),))
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
    finally:
        try:
            office.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(office.pid, 9)
            office.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
