#!/usr/bin/env python3
"""The layout check against small source trees with a compile_commands.json of their own: clean,
it passes; each planted include fails it with the file, the line and the target named."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).with_name("check_includes.py")

# A form folder with a Qt-free core and its forms, a pure folder, and the shell.
TREE = {
    "main/settings/mdlXML.h": '#pragma once\n#include "core/Text.h"\n#include <string>\n',
    "main/settings/mdlXML.cpp": '#include "settings/mdlXML.h"\n',
    "main/settings/frmProperties.cpp": '#include "settings/mdlXML.h"\n#include "widgets/MsgBox.h"\n'
    "#include <QDialog>\n",
    "main/widgets/MsgBox.h": "#pragma once\n#include <QMessageBox>\n",
    "main/widgets/MsgBox.cpp": '#include "widgets/MsgBox.h"\n',
    "main/core/Text.h": "#pragma once\n",
    "main/plot/Grid.cpp": '#include "core/Text.h"\n',
    "main/app/frmMain.h": '#pragma once\n#include "settings/mdlXML.h"\n#include <QMainWindow>\n',
    "main/app/frmMain.cpp": '#include "app/frmMain.h"\n',
}
TARGETS = {
    "main/settings/mdlXML.cpp": "kurvo_settings",
    "main/settings/frmProperties.cpp": "kurvo_settings_forms",
    "main/widgets/MsgBox.cpp": "kurvo_widgets",
    "main/plot/Grid.cpp": "kurvo_plot",
    "main/app/frmMain.cpp": "kurvo_app",
}


def write_tree(root, files, targets):
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    build = root / "build"
    build.mkdir()
    commands = []
    for source, target in targets.items():
        folder = pathlib.Path(source).parent
        obj = f"{folder}/CMakeFiles/{target}.dir/{pathlib.Path(source).name}.o"
        commands.append({"directory": str(build), "file": str(root / source),
                         "command": f"/usr/bin/c++ -I{root}/main -o {obj} -c {root / source}"})
    (build / "compile_commands.json").write_text(json.dumps(commands))
    return build / "compile_commands.json"


def run_check(files, targets):
    with tempfile.TemporaryDirectory(prefix="kurvo-layout-") as tmp:
        root = pathlib.Path(tmp)
        commands = write_tree(root, files, targets)
        done = subprocess.run([sys.executable, SCRIPT, root, commands], capture_output=True,
                              text=True, timeout=60)
        return done.returncode, done.stdout


class LayoutCheck(unittest.TestCase):
    def test_the_clean_tree_passes(self):
        code, out = run_check(TREE, TARGETS)
        self.assertEqual((code, out.strip()), (0, "layout: every include runs one way"))

    def test_planted_includes_fail_naming_file_line_and_target(self):
        cases = [
            # A Qt Widgets header in the Qt-free core of a form folder, in a header its forms
            # also include: the core's rule holds for it.
            ("main/settings/mdlXML.h", "#include <QWidget>\n", {},
             "main/settings/mdlXML.h:4: kurvo_settings builds without Qt Widgets but includes "
             "<QWidget>"),
            ("main/settings/mdlXML.cpp", "#include <QtWidgets/QMessageBox>\n", {},
             "main/settings/mdlXML.cpp:2: kurvo_settings builds without Qt Widgets but includes "
             "<QtWidgets/QMessageBox>"),
            # The shell, from below it.
            ("main/plot/Grid.cpp", '#include "app/frmMain.h"\n', {},
             "main/plot/Grid.cpp:2: kurvo_plot may not include 'app/frmMain.h'"),
            ("main/settings/frmProperties.cpp", '#include "app/frmMain.h"\n', {},
             "main/settings/frmProperties.cpp:4: kurvo_settings_forms may not include "
             "'app/frmMain.h'"),
            # A new source of a known target is checked without a change to the script.
            ("main/settings/ConfigLocation.cpp", "#include <QApplication>\n",
             {"main/settings/ConfigLocation.cpp": "kurvo_settings"},
             "main/settings/ConfigLocation.cpp:1: kurvo_settings builds without Qt Widgets but "
             "includes <QApplication>"),
            ("main/plot/Sampler.cpp", "\n", {"main/plot/Sampler.cpp": "kurvo_sampler"},
             "target 'kurvo_sampler' has no place in the layout table"),
            ("main/plot/Unused.h", "#include <QWidget>\n", {},
             "main/plot/Unused.h: no target builds or includes it, so no rule checks it"),
        ]
        for name, planted, more_targets, expected in cases:
            with self.subTest(name=name, planted=planted.strip()):
                files = dict(TREE)
                files[name] = files.get(name, "") + planted
                code, out = run_check(files, {**TARGETS, **more_targets})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out.splitlines())


if __name__ == "__main__":
    unittest.main()
