#!/usr/bin/env python3
"""Fails when a file of main/ includes a folder its layer may not use, or a Qt Widgets header
where no Qt Widgets may be. The table below is the layout: each folder and what it may use."""
import pathlib
import re
import sys

FORMS = {"settings", "output", "update", "narration"}
PURE = {"core", "plot", "net", "http", "platform"}
ALLOWED = {
    "core": {"core"},
    "plot": {"plot", "core"},
    "net": {"net", "core"},
    "http": {"http", "net", "core"},
    "platform": {"platform", "core"},
    "widgets": {"widgets", "core"},
    "app": {"app", "widgets", "plot", "net", "http", "platform", "core"} | FORMS,
}
for form in FORMS:
    ALLOWED[form] = {form, "widgets", "plot", "net", "http", "platform", "core"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def widgets_headers():
    """The headers of the Qt Widgets module, as this machine installs them."""
    for root in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6"):
        folder = pathlib.Path(root, "QtWidgets")
        if folder.is_dir():
            return {p.name for p in folder.iterdir()} | {"QtWidgets"}
    return {"QtWidgets", "QApplication", "QWidget", "QDialog", "QMainWindow", "QMessageBox"}


def violations(main_dir):
    qt_widgets = widgets_headers()
    for path in sorted(main_dir.rglob("*")):
        if path.suffix not in (".h", ".cpp") or len(path.relative_to(main_dir).parts) < 2:
            continue
        folder = path.relative_to(main_dir).parts[0]
        allowed = ALLOWED.get(folder)
        for line_no, (kind, target) in enumerate_includes(path):
            where = f"{path.relative_to(main_dir.parent)}:{line_no}"
            if kind == '"' and "/" in target:
                used = target.split("/")[0]
                if allowed is None:
                    yield f"{where}: folder '{folder}' has no place in the layout table"
                elif used not in allowed:
                    yield f"{where}: '{folder}' may not include '{target}'"
            elif kind == "<" and folder in PURE and target.split("/")[-1] in qt_widgets:
                yield f"{where}: '{folder}' builds without Qt Widgets but includes <{target}>"


def enumerate_includes(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for match in INCLUDE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, (match.group(1), match.group(2))


def main():
    main_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "main").resolve()
    found = list(violations(main_dir))
    for line in found:
        print(line)
    print(f"{len(found)} include(s) against the layout" if found else "layout: every include runs one way")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
