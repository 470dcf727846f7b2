"""The package polariskop for pip: the compiled part built by the project's CMake build, the
same rules and flags as make build, for the interpreter that runs pip (pyproject.toml)."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version():
    """The version is set once, in CMakeLists.txt's project(VERSION)."""
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(polariskop VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures the project for this interpreter, builds only the module and its layers,
    and takes the module from the package directory the build makes."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(len(os.sched_getaffinity(0))))
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "polariskop_python",
                        "--parallel", jobs], check=True)
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(build / "python" / "polariskop" / target.name, target)


setup(
    version=project_version(),
    packages=["polariskop"],
    package_dir={"polariskop": "python/polariskop"},
    package_data={"polariskop": ["py.typed", "__init__.pyi"]},
    ext_modules=[Extension("polariskop._polariskop", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the project's own build directory, not in it.
    options={"build": {"build_base": "build/pip"}, "egg_info": {"egg_base": "build"}},
)
