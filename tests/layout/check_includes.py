#!/usr/bin/env python3
"""Fails when a file of a program target includes a folder its target may not use, or a Qt
Widgets header where its target must build without Qt Widgets.

The rules are per target, not per folder: a form folder holds a Qt-free core (kurvo_settings,
kurvo_update) beside its forms, and only the forms may reach Qt Widgets. Which file belongs to
which target is read from the build's compile_commands.json (the object file of each source
names its target), so a source added to a target in CMake is checked without touching this
script. A header is checked under the rules of every target whose sources include it, directly
or through other headers. The table below is the layout: each target, the folders of main/ it
may include, and whether it may include Qt Widgets; a target it does not know fails the check
until it is placed here.

    check_includes.py SOURCE_DIR COMPILE_COMMANDS_JSON
"""
import json
import pathlib
import re
import shlex
import sys

CHECKED = ("main", "updater", "tools")  # the program's sources; tests and benchmarks may use all
BELOW_FORMS = {"plot", "net", "http", "platform", "core"}
WIDGETS = {"widgets"} | BELOW_FORMS

# target: (folders of main/ it may include, may include Qt Widgets)
TARGETS = {
    "kurvo_core": ({"core"}, False),
    "kurvo_process": ({"platform", "core"}, False),
    "kurvo_update_manifest": ({"platform", "core"}, False),
    "kurvo_platform": ({"platform", "core"}, False),
    "kurvo_resources": ({"platform", "core"}, False),
    "kurvo_plot": ({"plot", "core"}, False),
    "kurvo_net": ({"net", "core"}, False),
    "kurvo_http": ({"http", "net", "core"}, False),
    "kurvo_widgets": ({"widgets", "core"}, True),
    # The Qt driver of the socket layer, which shows the layer's message boxes through the
    # prompts handed to it.
    "kurvo_net_qt": ({"net", "core"}, False),
    # The Qt-free cores of the form folders.
    "kurvo_settings": ({"settings"} | BELOW_FORMS, False),
    "kurvo_update": ({"update"} | BELOW_FORMS, False),
    "kurvo_update_signature": ({"update"} | BELOW_FORMS, False),
    "kurvo_pictures": ({"output"} | BELOW_FORMS, False),
    "kurvo_narration_core": ({"narration"} | BELOW_FORMS, False),
    # The forms: each may use the Qt pieces and what lies below, never another form folder.
    "kurvo_settings_forms": ({"settings"} | WIDGETS, True),
    "kurvo_output": ({"output"} | WIDGETS, True),
    "kurvo_update_forms": ({"update"} | WIDGETS, True),
    "kurvo_narration": ({"narration"} | WIDGETS, True),
    "kurvo-make-characters": ({"narration"} | WIDGETS, True),
    # The application shell: the one place that knows every folder.
    "kurvo_app": ({"app", "settings", "output", "update", "narration"} | WIDGETS, True),
    "Kurvo": ({"app", "settings", "output", "update", "narration"} | WIDGETS, True),
    # The programs beside Kurvo build without Qt.
    "kurvo_updater_core": ({"platform", "update", "core"}, False),
    "KurvoUpdater": ({"platform", "update", "core"}, False),
    "kurvo-cli": ({"settings", "output", "update"} | BELOW_FORMS, False),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
OBJECT = re.compile(r"CMakeFiles/([^/]+)\.dir/")


def widgets_headers():
    """The headers of the Qt Widgets module, as this machine installs them."""
    for root in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6"):
        folder = pathlib.Path(root, "QtWidgets")
        if folder.is_dir():
            return {p.name for p in folder.iterdir()} | {"QtWidgets"}
    return {"QtWidgets", "QApplication", "QWidget", "QDialog", "QMainWindow", "QMessageBox"}


def target_sources(source_dir, commands_file):
    """Each target with sources in the checked folders, and those sources."""
    roots = [source_dir / name for name in CHECKED]
    targets = {}
    for entry in json.loads(commands_file.read_text(encoding="utf-8")):
        path = pathlib.Path(entry["directory"], entry["file"]).resolve()
        if not any(path.is_relative_to(root) for root in roots):
            continue  # generated sources (moc, embedded bytes) and the tests
        words = entry.get("arguments") or shlex.split(entry["command"])
        output = entry.get("output") or next(
            (b for a, b in zip(words, words[1:]) if a == "-o"), "")
        match = OBJECT.search(output)
        if match:
            targets.setdefault(match.group(1), set()).add(path)
    return targets


def includes(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for match in INCLUDE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1), match.group(2)


def resolve(source_dir, path, name):
    """The project file a quoted include names, or None for one the build generates."""
    for candidate in (source_dir / "main" / name, path.parent / name):
        if candidate.is_file():
            return candidate.resolve()
    return None


def reached(source_dir, sources):
    """Every project file the sources include, the sources among them."""
    seen, todo = set(), list(sources)
    while todo:
        path = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        for _, kind, name in includes(path):
            if kind == '"' and (found := resolve(source_dir, path, name)):
                todo.append(found)
    return seen


def violations(source_dir, commands_file):
    qt_widgets = widgets_headers()
    found, checked = set(), set()
    for target, sources in sorted(target_sources(source_dir, commands_file).items()):
        files = reached(source_dir, sources)
        checked |= files
        if target not in TARGETS:
            found.add(f"target '{target}' has no place in the layout table")
            continue
        allowed, widgets_ok = TARGETS[target]
        for path in files:
            if not path.is_relative_to(source_dir):
                continue
            for line_no, kind, name in includes(path):
                where = f"{path.relative_to(source_dir)}:{line_no}"
                if kind == '"' and "/" in name:
                    folder = name.split("/")[0]
                    if (source_dir / "main" / folder).is_dir() and folder not in allowed:
                        found.add(f"{where}: {target} may not include '{name}'")
                elif kind == "<" and not widgets_ok and name.split("/")[-1] in qt_widgets:
                    found.add(f"{where}: {target} builds without Qt Widgets but includes <{name}>")
    for name in CHECKED:
        for path in (source_dir / name).rglob("*"):
            if path.suffix in (".h", ".cpp") and path.resolve() not in checked:
                found.add(f"{path.relative_to(source_dir)}: no target builds or includes it, "
                          "so no rule checks it")
    return sorted(found)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    source_dir = pathlib.Path(sys.argv[1]).resolve()
    commands_file = pathlib.Path(sys.argv[2])
    if not commands_file.is_file():
        print(f"{commands_file}: missing; configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON",
              file=sys.stderr)
        return 2
    found = violations(source_dir, commands_file)
    for line in found:
        print(line)
    print(f"{len(found)} include(s) against the layout" if found else "layout: every include runs one way")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
