"""pip install . into a fresh virtual environment: the package built by the project's CMake
build for that environment's interpreter, offline, importable from anywhere with its stub."""
import os
import shutil
import subprocess
import sys

import polariskop
from conftest import SOURCE_DIR

CHECK = """
import pathlib, sys
import polariskop
package = pathlib.Path(polariskop.__file__).parent
assert package.is_relative_to(sys.prefix), package
assert (package / "py.typed").is_file() and (package / "__init__.pyi").is_file()
run = polariskop.trace(polariskop.fixed_data(), 2, 2, 16, 9)
print(polariskop.__version__, run.rays, type(run.x).__name__)
"""


def test_pip_install_builds_the_package_into_a_fresh_venv(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(SOURCE_DIR, source, ignore=shutil.ignore_patterns(
        "build*", ".git", "__pycache__", "*.egg-info"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
    python = venv / "bin" / "python3"
    environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    environment["CMAKE_BUILD_PARALLEL_LEVEL"] = str(min(4, len(os.sched_getaffinity(0))))
    environment["PIP_NO_INDEX"] = "1"  # offline: what the build needs is installed
    done = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "."],
                          cwd=source, env=environment, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    checked = subprocess.run([python, "-c", CHECK], cwd=tmp_path, env=environment,
                             capture_output=True, text=True)
    assert checked.returncode == 0, checked.stderr
    assert checked.stdout.split() == [polariskop.__version__, "33", "ndarray"]
