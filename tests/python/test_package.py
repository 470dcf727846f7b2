"""The package as Python tools see it: its version and names, and the type stub that editors
and type checkers read instead of the compiled module, which must name every public name with
the parameters the module really takes."""
import ast
import inspect
import typing
from pathlib import Path

import pytest

import polariskop
from conftest import run_cli

PACKAGE = Path(polariskop.__file__).parent
STUB = ast.parse((PACKAGE / "__init__.pyi").read_text())
# The special methods the module defines for its users (the rest come from object).
OWN_SPECIAL = {"__eq__", "__len__", "__iter__", "__copy__", "__deepcopy__", "_repr_png_"}


def stub_definitions(body):
    """name -> the stub's node for it: classes, functions, annotated attributes."""
    found = {}
    for node in body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            found[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            found[node.target.id] = node
    return found


STUB_NAMES = stub_definitions(STUB.body)


def split_parameters(text):
    """The parameters of a signature's text, split at the commas outside brackets."""
    parts, depth, current = [], 0, ""
    for c in text:
        depth += c in "[(" and 1 or (c in "])" and -1 or 0)
        if c == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += c
    return parts + [current.strip()] if current.strip() else parts


def runtime_parameters(function):
    """[(name, default text or None)] of a function: of a compiled one from its signature
    line."""
    if inspect.isfunction(function):
        return [(p.name, None if p.default is p.empty else repr(p.default))
                for p in inspect.signature(function).parameters.values()]
    line = function.__doc__.splitlines()[0]
    inner = line[line.index("(") + 1:line.rindex(") ->")]
    parameters = []
    for part in split_parameters(inner):
        name = part.split(":")[0].strip()
        default = part.split(" = ", 1)[1] if " = " in part else None
        parameters.append((name, default))
    return parameters


def stub_parameters(node):
    arguments = node.args.args
    defaults = [None] * (len(arguments) - len(node.args.defaults)) + node.args.defaults
    return [(a.arg, None if d is None else ast.unparse(d)) for a, d in zip(arguments, defaults)]


def constructs(init):
    """Whether a class's __init__ is one the module defines (not pybind11's refusal)."""
    return inspect.isfunction(init) or (init.__doc__ or "").startswith("__init__(")


def same_parameters(function, node):
    runtime = runtime_parameters(function)
    stub = stub_parameters(node)
    names = [n for n, _ in runtime] == [n for n, _ in stub]
    defaults = all((r is None) == (s is None) and (r is None or ast.literal_eval(r) ==
                                                   ast.literal_eval(s))
                   for (_, r), (_, s) in zip(runtime, stub))
    return names and defaults, f"{runtime} against the stub's {stub}"


def test_version_and_names():
    assert polariskop.__version__ == run_cli("--version").stdout.split()[-1]
    public = sorted(n for n in dir(polariskop) if not n.startswith("_"))
    assert polariskop.__all__ == public
    namespace = {}
    exec("from polariskop import *", namespace)
    assert sorted(n for n in namespace if not n.startswith("_")) == public


def test_the_typed_package_files_are_installed_beside_the_module():
    assert (PACKAGE / "py.typed").is_file()
    assert (PACKAGE / "__init__.pyi").is_file()
    assert polariskop.Run.__module__ == "polariskop"


@pytest.mark.parametrize("name", polariskop.__all__)
def test_every_public_name_is_in_the_stub_as_the_module_has_it(name):
    assert name in STUB_NAMES, f"{name} is missing from __init__.pyi"
    value, node = getattr(polariskop, name), STUB_NAMES[name]
    if not isinstance(value, type):
        assert isinstance(node, ast.FunctionDef)
        ok, why = same_parameters(value, node)
        assert ok, why
        return
    assert isinstance(node, ast.ClassDef)
    assert [ast.unparse(b).split(".")[-1] for b in node.bases] == [
        b.__name__ for b in value.__bases__ if b.__name__ != "pybind11_object"]
    members = stub_definitions(node.body)
    own = {k: v for k, v in vars(value).items()
           if not k.startswith("_") or k in OWN_SPECIAL or k == "__init__" and constructs(v)}
    if issubclass(value, BaseException):
        return  # their attributes belong to each error, not to the class
    assert sorted(members) == sorted(own), "the stub's members against the module's"
    for member, attribute in own.items():
        stub_member = members[member]
        if isinstance(attribute, staticmethod):
            attribute = getattr(value, member)  # its signature, not the wrapper's
        if isinstance(attribute, property):
            settable = attribute.fset is not None
            assert isinstance(stub_member, ast.AnnAssign) == settable, \
                f"{name}.{member}: settable {settable}"
        else:
            assert isinstance(stub_member, ast.FunctionDef), f"{name}.{member}"
            ok, why = same_parameters(attribute, stub_member)
            assert ok, f"{name}.{member}: {why}"


def test_the_stub_names_nothing_the_module_lacks():
    private = {n for n in STUB_NAMES if n.startswith("_")} - {"__version__", "__all__"}
    assert sorted(set(STUB_NAMES) - private) == sorted(polariskop.__all__ +
                                                        ["__version__", "__all__"])


def test_the_stub_runs_as_python_and_names_real_types():
    namespace = {}
    exec(compile(STUB, "__init__.pyi", "exec"), namespace)
    for name in polariskop.__all__:
        value = namespace[name]
        for function in [value] if callable(value) and not isinstance(value, type) else [
                v.fget if isinstance(v, property) else v for v in vars(value).values()
                if callable(v) or isinstance(v, property)]:
            typing.get_type_hints(function, namespace)  # every annotation names a real type
