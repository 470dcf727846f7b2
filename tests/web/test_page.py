"""The page in headless Chromium: every example key script typed in as real key events, the
canvas against the headless machine's picture at every screen the script waits for, the
files against the command line's, the files again after a reload, and the upload and
download of files."""
import io
import json
import os
import pathlib
import re
import struct
import subprocess
import tarfile
import sys
import tempfile
import time
import urllib.parse

import numpy
import pytest
from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
from browser import Browser, free_port  # noqa: E402
from key_replay import Replay  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
NATIVE = pathlib.Path(os.environ.get("POLARISKOP_NATIVE_BUILD", ROOT / "build"))
SITE = pathlib.Path(os.environ.get("POLARISKOP_SITE", ROOT / "build-web" / "site"))
SCRIPTS = sorted((ROOT / "examples").glob("*.keys"))
# The text rows of the graphics screen are 16 pixels high; the text screen's 25 rows sit
# 40 pixels down in the 640 x 480 frame.
ROW_PIXELS = 16
TEXT_SCREEN_TOP = 40
# The one line that differs between two runs of the same session: the time it took.
TIME_LINE = "Rechenzeit:"
# The cursor blinks in the page: a picture gets this long to show the headless one.
BLINK_SECONDS = 1.5
STEP_PICTURE = "web-step-{:03d}.png"


def served_site(*options):
    """The site served by tools/serve.py with options; yields its address."""
    for program in ("polariskop.wasm", "polariskop-threads.wasm"):
        if not (SITE / program).is_file():
            pytest.fail(f"no {program} in {SITE}: build it with make web")
    port = free_port()
    server = subprocess.Popen([sys.executable, str(ROOT / "tools" / "serve.py"), "--port",
                               str(port), *options, str(SITE)], stdout=subprocess.PIPE,
                              env={**os.environ, "POLARISKOP_SERVE_QUIET": "1"})
    server.stdout.readline()
    yield f"http://127.0.0.1:{port}/"
    server.terminate()
    server.wait()


@pytest.fixture(scope="module")
def site_url():
    """A host that sends the cross-origin isolation headers."""
    yield from served_site()


@pytest.fixture(scope="module")
def plain_site_url():
    """A static host without them."""
    yield from served_site("--no-isolation")


@pytest.fixture
def browser():
    with Browser() as b:
        yield b


def with_step_pictures(script_text):
    """The script with a picture after every line that waits for the screen."""
    lines, steps = [], 0
    for raw in script_text.splitlines():
        lines.append(raw)
        if raw.strip().startswith("expect ") or raw.strip() == "expect-exit":
            steps += 1
            lines.append("png " + STEP_PICTURE.format(steps))
    return "\n".join(lines) + "\n"


def native_replay(script_path, directory):
    """The headless machine's session, started in directory as its home, as the page is."""
    subprocess.run([str(NATIVE / "polariskop-cli"), "replay", str(script_path), "--dir",
                    str(directory)], check=True, timeout=600,
                   env={**os.environ, "HOME": str(directory)})


def page_at(site_url, home, build=None):
    """The page with home as its home directory; build=single-threaded runs that build."""
    chosen = f"&build={build}" if build else ""
    return f"{site_url}?home={urllib.parse.quote(str(home))}{chosen}"


def picture(png_bytes):
    return numpy.asarray(Image.open(io.BytesIO(png_bytes)).convert("RGB"))


def masked(image, screen_text):
    """The picture without the rows that show the computing time."""
    rows = screen_text.split("\n")
    top = 0 if len(rows) > 26 else TEXT_SCREEN_TOP
    out = image.copy()
    for index, row in enumerate(rows):
        if TIME_LINE in row:
            out[top + index * ROW_PIXELS:top + (index + 1) * ROW_PIXELS, :, :] = 0
    return out


def canvas_matches(browser, expected_png):
    """Whether the canvas shows the expected picture (within one blink of the cursor)."""
    expected = picture(expected_png)
    deadline = time.time() + BLINK_SECONDS
    while True:
        text = browser.evaluate("window.polariskop.screenText()")
        shown = picture(browser.canvas_png())
        if shown.shape == expected.shape and numpy.array_equal(masked(shown, text),
                                                               masked(expected, text)):
            return True, 0
        if time.time() > deadline:
            differing = int(numpy.any(shown != expected, axis=2).sum()) \
                if shown.shape == expected.shape else -1
            return False, differing
        time.sleep(0.05)


def files_in_page(browser):
    return browser.evaluate("""(() => {
      const FS = Module.FS, out = [];
      const walk = d => FS.readdir(d).forEach(n => {
        if (n === '.' || n === '..') return;
        const p = d + '/' + n;
        if (FS.isDir(FS.stat(p).mode)) walk(p); else out.push(p);
      });
      walk(window.polariskop.home);
      return out.map(p => p.substring(window.polariskop.home.length + 1)).sort();
    })()""")


def last_place_differences(a, b):
    """How many numbers differ, when every difference between the two files is one unit in
    the last place of a 32-bit or 64-bit float (at any alignment), else None."""
    if len(a) != len(b):
        return None
    differing = [i for i in range(len(a)) if a[i] != b[i]]
    if not differing:
        return 0
    for width, kind, integer in ((4, "<f", "<i"), (8, "<d", "<q")):
        for offset in range(width):
            words = sorted({offset + (i - offset) // width * width for i in differing})
            if words[0] < 0 or words[-1] + width > len(a):
                continue
            if all(abs(struct.unpack_from(integer, a, w)[0] -
                       struct.unpack_from(integer, b, w)[0]) == 1 for w in words):
                return len(words)
    return None


def compare_files(browser, native_dir, left_out):
    """The page's files against the command line's: the names, and the bytes within the
    last-place rule. Returns {name: numbers differing in the last place}."""
    in_page = set(files_in_page(browser))
    native = {str(p.relative_to(native_dir)) for p in native_dir.rglob("*") if p.is_file()}
    native -= left_out
    assert in_page == native
    last_place = {}
    for name in sorted(native):
        page_bytes = browser.read_file(name)
        native_bytes = (native_dir / name).read_bytes()
        count = last_place_differences(page_bytes, native_bytes)
        assert count is not None, f"{name} differs beyond the last place"
        if count:
            last_place[name] = count
    return last_place


# The isolated page runs the threaded build unless told to run the single-threaded one.
BUILDS = ("threaded", "single-threaded")


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("script", SCRIPTS, ids=[s.stem for s in SCRIPTS])
def test_key_script_gives_the_native_screens_and_files(script, build, site_url, browser,
                                                       tmp_path):
    stepped = tmp_path / script.name
    stepped.write_text(with_step_pictures(script.read_text(encoding="utf-8")), encoding="utf-8")
    native_dir = tmp_path / "native"
    native_dir.mkdir()
    native_replay(stepped, native_dir)

    page = page_at(site_url, native_dir, None if build == "threaded" else build)
    browser.open(page)
    assert browser.evaluate("polariskop.build") == build
    outputs, mismatches = set(), []

    def on_screen(kind, name):
        outputs.add(name)
        if kind == "screen":
            assert browser.evaluate("window.polariskop.screenText()") == \
                (native_dir / name).read_text(encoding="utf-8"), name
            return
        same, differing = canvas_matches(browser, (native_dir / name).read_bytes())
        if not same:
            (tmp_path / ("page-" + name)).write_bytes(browser.canvas_png())
            mismatches.append(f"{name}: {differing} pixels differ")

    Replay(browser, on_screen).run(stepped.read_text(encoding="utf-8"))
    assert not mismatches, mismatches
    browser.evaluate("window.polariskop.sync()")
    last_place = compare_files(browser, native_dir, outputs)
    print(f"{script.name} ({build}): numbers differing in the last place: {last_place or 'none'}")

    # Everything is still there after a reload.
    before = {name: browser.read_file(name) for name in files_in_page(browser)}
    browser.open(page)
    assert {name: browser.read_file(name) for name in files_in_page(browser)} == before


def download(browser, directory, label, row_name):
    """Clicks the button label in the file list's row of row_name; the downloaded bytes."""
    before = set(os.listdir(directory))
    browser.evaluate("""(() => {
      const list = document.getElementById('list');
      if (list.hidden) document.getElementById('files').click();
      else { list.hidden = true; document.getElementById('files').click(); }
      const row = [...list.querySelectorAll('tr')]
          .find(r => r.cells[0].textContent === %s);
      [...row.querySelectorAll('button')].find(b => b.textContent === %s).click();
      return true;
    })()""" % (json.dumps(row_name), json.dumps(label)))
    deadline = time.time() + 30
    while time.time() < deadline:
        done = [n for n in set(os.listdir(directory)) - before if not n.endswith(".crdownload")]
        if done:
            return (directory / done[0]).read_bytes(), done[0]
        time.sleep(0.05)
    raise TimeoutError(f"no download of {row_name} ({label})")


def test_upload_and_download_round_trip(site_url, browser, tmp_path):
    home = tmp_path / "home"
    downloads = tmp_path / "downloads"
    downloads.mkdir()
    browser.call("Page.setDownloadBehavior", behavior="allow", downloadPath=str(downloads))
    browser.open(page_at(site_url, home))

    uploads = {"messung.opt": bytes(range(256)) * 3, "notiz.txt": "Größe ≤ 5\n".encode()}
    for name, data in uploads.items():
        (tmp_path / name).write_bytes(data)
    document = browser.call("DOM.getDocument")["root"]["nodeId"]
    node = browser.call("DOM.querySelector", nodeId=document, selector="#upload")["nodeId"]
    browser.call("DOM.setFileInputFiles", nodeId=node,
                 files=[str(tmp_path / name) for name in uploads])
    browser.wait_for("(() => { try { polariskop.readFile('notiz.txt'); "
                     "polariskop.readFile('messung.opt'); return true; } "
                     "catch (e) { return false; } })()")
    for name, data in uploads.items():
        assert browser.read_file(name) == data
        assert download(browser, downloads, "herunterladen", name)[0] == data

    # A run directory comes as one archive of its files.
    run = {"lauf1/paramet.dat": b"\x01\x02" * 700, "lauf1/int.dat": bytes(1000)}
    for name, data in run.items():
        browser.evaluate(f"polariskop.writeFile({json.dumps(name)}, "
                         f"new Uint8Array({json.dumps(list(data))}))")
    archive, archive_name = download(browser, downloads, "als Archiv", "lauf1/")
    assert archive_name == "lauf1.tar"
    with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
        assert {m.name: tar.extractfile(m).read() for m in tar.getmembers()} == run

    # The printout comes as the printed page, as the command line renders it.
    stream = b"Druckprobe 1234\r\n\r\nZweite Zeile\r\n"
    (tmp_path / "drucker.prn").write_bytes(stream)
    browser.evaluate(f"polariskop.writeFile('drucker.prn', "
                     f"new Uint8Array({json.dumps(list(stream))}))")
    page_png, png_name = download(browser, downloads, "als Bild", "drucker.prn")
    assert png_name == "drucker.png"
    subprocess.run([str(NATIVE / "polariskop-cli"), "printout", str(tmp_path / "drucker.prn"),
                    "--png", str(tmp_path / "native.png")], check=True, timeout=60)
    assert numpy.array_equal(picture(page_png), picture((tmp_path / "native.png").read_bytes()))

    # What was uploaded is still there after a reload.
    browser.open(page_at(site_url, home))
    for name, data in uploads.items():
        assert browser.read_file(name) == data


def build_chosen(browser, url):
    """Opens the page (which may reload itself once to be isolated); the build it runs, once
    its first frame is drawn, and whether the page is isolated."""
    browser.call("Page.navigate", url=url)
    browser.wait_for("window.polariskop !== undefined && polariskop.build !== null")
    browser.evaluate("polariskop.ready.then(() => true)")
    assert "Strahldurchrechnung" in browser.evaluate("polariskop.screenText()")
    return browser.evaluate("polariskop.build"), browser.evaluate("crossOriginIsolated")


def test_isolated_page_runs_the_threaded_build(site_url, browser, tmp_path):
    assert build_chosen(browser, page_at(site_url, tmp_path)) == ("threaded", True)


def test_service_worker_isolates_a_page_its_host_does_not(plain_site_url, browser, tmp_path):
    assert build_chosen(browser, page_at(plain_site_url, tmp_path)) == ("threaded", True)
    # From then on the page is isolated at once, without a reload.
    assert build_chosen(browser, page_at(plain_site_url, tmp_path)) == ("threaded", True)


def test_page_not_isolated_runs_the_single_threaded_build(plain_site_url, browser, tmp_path):
    # As where service workers do not reach the page's requests: one try, then no reloads.
    browser.call("Network.enable")
    browser.call("Network.setBypassServiceWorker", bypass=True)
    assert build_chosen(browser, page_at(plain_site_url, tmp_path)) == ("single-threaded", False)


@pytest.mark.parametrize("build", BUILDS)
def test_benchmark_mode_times_the_largest_run(build, site_url, browser, tmp_path):
    # make web-bench's measurement: the threaded build on one thread and on one per
    # processor the browser offers, the single-threaded build on its one.
    browser.call("Page.navigate", url=page_at(site_url, tmp_path, build) + "&benchmark=1")
    browser.wait_for("window.polariskop !== undefined && polariskop.benchmark !== null",
                     timeout=120)
    assert browser.evaluate("polariskop.build") == build
    results = browser.evaluate("polariskop.benchmark")
    processors = browser.evaluate("navigator.hardwareConcurrency")
    expected = [1, processors] if build == "threaded" and processors > 1 else [1]
    assert [r["threads"] for r in results] == expected
    assert all(r["runs"] == 1 and 0 < r["fastest_ms"] == r["median_ms"] for r in results)
