"""The extension console_io._core and the suite's programs, built by the project's CMake:
setuptools only copies them in.

The project is configured with CONSOLE_IO_PYTHON=ON for the interpreter that runs this build, in
build/python/ beside the project's other builds, and the module's target is built there, with
the programs the package runs for its functions of the same names (console_io/bin/).
"""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

PROJECT = pathlib.Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = PROJECT / "build" / "python"
        subprocess.run(
            [
                "cmake", "-S", str(PROJECT), "-B", str(build), "-G", "Ninja",
                "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                "-DCONSOLE_IO_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}",
            ],
            check=True,
        )
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "console_io_python",
             "console_io_python_programs"],
            check=True,
        )
        built = build / "python" / pathlib.Path(self.get_ext_filename("_core")).name
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        programs = target.parent / "bin"
        shutil.rmtree(programs, ignore_errors=True)
        shutil.copytree(build / "python" / "bin", programs)  # their modes too: executables


setup(
    ext_modules=[Extension("console_io._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
