#!/usr/bin/python3
# The program's office helper: keeps one headless LibreOffice listening on a
# private pipe and converts workbooks to PDF through its UNO interface, one
# request at a time. The program runs it with Debian's python3 (python3-uno)
# and talks to it over stdin/stdout, one JSON object a line:
#
#   helper -> program  {"ready": true, "pid": N}  once LibreOffice answers
#                      {"ready": false, "error": "..."}  and exits when not
#   program -> helper  {"warm": true}  (no answer) a small workbook written,
#                      read and made a PDF, so that the first real conversion
#                      finds Calc and its filters loaded
#   program -> helper  {"in": "/path/book.xlsx", "out": "/path/book.pdf"}
#   helper -> program  {"progress": "load"|"write", "value": N, "range": M}
#                      any number of times while it converts (a few a second)
#                      {"ok": true}
#                      {"ok": false, "dead": bool, "error": "..."}
#
# LibreOffice runs in a session of its own (its pid is its group), with the
# profile and temporary folder inside the work folder. When the program closes
# stdin, says {"quit": true}, or the helper gets SIGTERM/SIGINT/SIGHUP, the
# helper ends LibreOffice and its whole group and removes the work folder, so
# that nothing of it outlives the program.
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import zipfile
from xml.sax.saxutils import unescape

RESTART_EXIT = 81  # LibreOffice asks to be started again (a new profile)


def reply(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
    sys.stdout.flush()


SHEET_NAMES = re.compile(
    r'<definedName\s+name="_xlnm\.(Print_Area|Print_Titles)"\s+localSheetId="(\d+)"\s*>([^<]*)</definedName>')
REF = r"(?:'(?:[^']|'')+'|[^'!,]+)!"
AREA_PART = re.compile("^" + REF + r"(\$?[A-Z]{1,3}\$?\d+(?::\$?[A-Z]{1,3}\$?\d+)?)$")
ROWS_PART = re.compile("^" + REF + r"\$?(\d+):\$?(\d+)$")
COLUMNS_PART = re.compile("^" + REF + r"\$?([A-Z]{1,3}):\$?([A-Z]{1,3})$")


def column_number(letters):
    n = 0
    for c in letters:
        n = n * 26 + ord(c) - ord("A") + 1
    return n - 1


def split_page_names(src, dst):
    """Copies the workbook `src` to `dst` without its sheets' print areas
    and print titles and returns them as {sheet index: {"areas": [range],
    "rows": (first, last), "columns": (first, last)}} (0-based), or None
    when there are none or one is not a plain range (the book is then read
    as it stands).

    LibreOffice reads these sheet names from the file far slower than it
    takes the same settings through its interface after loading (86 sheets:
    about a second against a few tenths), and the pages come out the same."""
    with zipfile.ZipFile(src) as book:
        workbook = book.read("xl/workbook.xml").decode("utf-8")
        found = SHEET_NAMES.findall(workbook)
        if not found:
            return None
        pages = {}
        for kind, sheet, text in found:
            page = pages.setdefault(int(sheet), {})
            for part in unescape(text, {"&apos;": "'", "&quot;": '"'}).split(","):
                part = part.strip()
                area = AREA_PART.match(part) if kind == "Print_Area" else None
                rows = ROWS_PART.match(part) if kind == "Print_Titles" else None
                columns = COLUMNS_PART.match(part) if kind == "Print_Titles" else None
                if area:
                    page.setdefault("areas", []).append(area.group(1))
                elif rows and "rows" not in page:
                    page["rows"] = (int(rows.group(1)) - 1, int(rows.group(2)) - 1)
                elif columns and "columns" not in page:
                    page["columns"] = (column_number(columns.group(1)), column_number(columns.group(2)))
                else:
                    return None
        workbook = SHEET_NAMES.sub("", workbook)
        workbook = re.sub(r"<definedNames>\s*</definedNames>", "", workbook)
        with zipfile.ZipFile(dst, "w") as out:
            for item in book.infolist():
                data = workbook.encode("utf-8") if item.filename == "xl/workbook.xml" else book.read(item)
                out.writestr(item, data)
    return pages


def apply_page_names(doc, pages):
    """Gives the sheets of `doc` the print areas and titles of split_page_names."""
    import uno
    doc.lockControllers()
    doc.addActionLock()
    try:
        give_page_names(uno, doc, pages)
    finally:
        doc.removeActionLock()
        doc.unlockControllers()


def give_page_names(uno, doc, pages):
    sheets = doc.getSheets()
    for index, page in pages.items():
        sheet = sheets.getByIndex(index)

        def lines(first, last, rows):
            r = uno.createUnoStruct("com.sun.star.table.CellRangeAddress")
            r.Sheet = index
            if rows:
                r.StartRow, r.EndRow = first, last
            else:
                r.StartColumn, r.EndColumn = first, last
            return r

        if "areas" in page:
            sheet.setPrintAreas(tuple(sheet.getCellRangeByName(a).getRangeAddress() for a in page["areas"]))
        if "rows" in page:
            sheet.setTitleRows(lines(*page["rows"], True))
            sheet.setPrintTitleRows(True)
        if "columns" in page:
            sheet.setTitleColumns(lines(*page["columns"], False))
            sheet.setPrintTitleColumns(True)


def progress(stage):
    """A status indicator that passes LibreOffice's progress of `stage` on
    to the program, at most ten times a second and at the end."""
    import unohelper
    from com.sun.star.task import XStatusIndicator

    class Indicator(unohelper.Base, XStatusIndicator):
        def __init__(self):
            self.range = 0
            self.last = 0.0

        def send(self, value, force=False):
            now = time.monotonic()
            if force or now - self.last >= 0.1:
                self.last = now
                reply({"progress": stage, "value": int(value), "range": int(self.range)})

        def start(self, text, range):
            self.range = range
            self.send(0, True)

        def end(self):
            self.send(self.range, True)

        def setText(self, text):
            pass

        def setValue(self, value):
            self.send(value)

        def reset(self):
            pass

    return Indicator()


class Office:
    def __init__(self, program, work, pipe):
        self.program = program
        self.work = work
        self.pipe = pipe
        self.proc = None
        self.desktop = None

    def _spawn(self):
        profile = os.path.join(self.work, "profile")
        tmp = os.path.join(self.work, "tmp")
        os.makedirs(tmp, exist_ok=True)
        # a lock left by a listener that was killed
        try:
            os.remove(os.path.join(profile, ".lock"))
        except OSError:
            pass
        env = dict(os.environ)
        env["TMPDIR"] = tmp
        args = [
            self.program,
            "-env:UserInstallation=file://" + profile,
            "--headless",
            "--invisible",
            "--nologo",
            "--nodefault",
            "--norestore",
            "--nolockcheck",
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe,
        ]
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, cwd=self.work, env=env,
                                     start_new_session=True, close_fds=True)

    def start(self, limit=90.0):
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe
        self._spawn()
        restarted = False
        end = time.monotonic() + limit
        while time.monotonic() < end:
            code = self.proc.poll()
            if code is not None:
                if code == RESTART_EXIT and not restarted:
                    restarted = True
                    self._spawn()
                    continue
                raise RuntimeError("LibreOffice ended at its start (exit code %d)" % code)
            try:
                ctx = resolver.resolve(url)
                self.desktop = ctx.ServiceManager.createInstanceWithContext(
                    "com.sun.star.frame.Desktop", ctx)
                return self.proc.pid
            except Exception:
                time.sleep(0.1)
        raise RuntimeError("LibreOffice did not answer within %d s" % limit)

    def alive(self):
        if self.proc is None or self.proc.poll() is not None:
            return False
        try:
            self.desktop.getComponents()
            return True
        except Exception:
            return False

    def convert(self, src, dst, quiet=False):
        import uno
        from com.sun.star.beans import PropertyValue

        def prop(name, value):
            p = PropertyValue()
            p.Name = name
            p.Value = value
            return p

        def load(path):
            return self.desktop.loadComponentFromURL(
                uno.systemPathToFileUrl(path), "_blank", 0,
                (prop("Hidden", True), prop("ReadOnly", True)) +
                (() if quiet else (prop("StatusIndicator", progress("load")),)))

        # The print areas and titles given after loading (see
        # split_page_names); on any trouble the book is read as it stands.
        doc = None
        pages = None
        lean = os.path.join(os.path.dirname(src), "lean-" + os.path.basename(src))
        if src.lower().endswith(".xlsx"):
            try:
                pages = split_page_names(src, lean)
            except Exception:
                pages = None
        if pages:
            try:
                doc = load(lean)
                apply_page_names(doc, pages)
            except Exception:
                if doc is not None:
                    try:
                        doc.close(True)
                    except Exception:
                        pass
                doc = None
        try:
            os.remove(lean)
        except OSError:
            pass
        if doc is None:
            doc = load(src)
        if doc is None:
            raise RuntimeError("LibreOffice could not open the workbook")
        try:
            doc.storeToURL(uno.systemPathToFileUrl(dst),
                           (prop("FilterName", "calc_pdf_Export"),) +
                           (() if quiet else (prop("StatusIndicator", progress("write")),)))
        finally:
            try:
                doc.close(True)
            except Exception:
                pass

    def warm_up(self):
        import uno
        from com.sun.star.beans import PropertyValue

        def prop(name, value):
            p = PropertyValue()
            p.Name = name
            p.Value = value
            return p

        tmp = os.path.join(self.work, "tmp")
        book = os.path.join(tmp, "warm-up.xlsx")
        pdf = os.path.join(tmp, "warm-up.pdf")
        try:
            doc = self.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
            try:
                doc.getSheets().getByIndex(0).getCellByPosition(0, 0).setString("準備")
                doc.storeToURL(uno.systemPathToFileUrl(book), (prop("FilterName", "Calc Office Open XML"),))
            finally:
                doc.close(True)
            self.convert(book, pdf, quiet=True)
        except Exception:
            pass  # the first conversion loads what is missing
        for f in (book, pdf):
            try:
                os.remove(f)
            except OSError:
                pass

    def stop(self):
        # One still starting (no desktop yet) is killed at once: the program
        # that quits while it starts does not wait for it.
        if self.proc is not None and self.proc.poll() is None and self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                pass
            try:
                self.proc.wait(timeout=3)
            except Exception:
                pass
        if self.proc is not None:
            # the launcher's children too, whatever answered above
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except OSError:
                pass
            try:
                self.proc.wait(timeout=5)
            except Exception:
                pass
        self.proc = None
        self.desktop = None


def main():
    if len(sys.argv) != 4:
        sys.stderr.write("usage: qv-office-helper.py PROGRAM WORK_FOLDER PIPE_NAME\n")
        return 2
    program, work, pipe = sys.argv[1:4]
    office = Office(program, work, pipe)

    def finish(*_):
        office.stop()
        shutil.rmtree(work, ignore_errors=True)
        os._exit(0)

    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, finish)
    try:
        try:
            pid = office.start()
        except Exception as e:  # uno missing, LibreOffice refusing to start
            reply({"ready": False, "error": str(e)})
            return 1
        reply({"ready": True, "pid": pid})
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                request = json.loads(line)
            except ValueError:
                reply({"ok": False, "dead": False, "error": "bad request"})
                continue
            if request.get("quit"):
                break
            if request.get("warm"):
                office.warm_up()
                continue
            try:
                office.convert(request["in"], request["out"])
                reply({"ok": True})
            except Exception as e:
                dead = not office.alive()
                reply({"ok": False, "dead": dead, "error": str(e)})
                if dead:
                    break
        return 0
    finally:
        office.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
