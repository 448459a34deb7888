"""The type stubs name what the module has: every public name, and every method of real48."""
import ast
import pathlib

import console_io

STUB = pathlib.Path(console_io.__file__).with_name("__init__.pyi")


def stub_names():
    tree = ast.parse(STUB.read_text())
    top, methods = set(), set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            top.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            top.add(node.target.id)
        if isinstance(node, ast.ClassDef) and node.name == "real48":
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    methods.add(item.name)
                elif isinstance(item, ast.AnnAssign):
                    methods.add(item.target.id)
    return top, methods


def test_stubs_name_the_module():
    top, methods = stub_names()
    assert STUB.is_file()
    assert set(console_io.__all__) == top & set(console_io.__all__)
    assert set(console_io.__all__) >= top - {"Reals", "Operand", "Answer"}
    assert set(console_io.__all__) == {n for n in dir(console_io) if not n.startswith("_")} - {
        "numpy", "os"}
    # What pybind11 adds by itself (pickling, the class's own attributes) needs no stub.
    made = {"__doc__", "__module__", "__getstate__", "__setstate__", "__str__", "__repr__"}
    assert set(vars(console_io.real48)) - made <= methods
