"""A key script (the headless machine's format) typed into the page as real key events, one
key at a time as a typing hand does: each key waits until the program has read the one
before and polls again with an empty keyboard."""
import json
import time

NAMED_KEYS = {
    "enter": ("Enter", "Enter", 13), "esc": ("Escape", "Escape", 27),
    "backspace": ("Backspace", "Backspace", 8), "tab": ("Tab", "Tab", 9),
    "up": ("ArrowUp", "ArrowUp", 38), "down": ("ArrowDown", "ArrowDown", 40),
    "left": ("ArrowLeft", "ArrowLeft", 37), "right": ("ArrowRight", "ArrowRight", 39),
    "home": ("Home", "Home", 36), "end": ("End", "End", 35),
    "pgup": ("PageUp", "PageUp", 33), "pgdn": ("PageDown", "PageDown", 34),
    "ins": ("Insert", "Insert", 45), "del": ("Delete", "Delete", 46),
    "printscreen": ("PrintScreen", "PrintScreen", 44),
    **{f"f{n}": (f"F{n}", f"F{n}", 111 + n) for n in range(1, 13)},
}
ALT = 1
SHIFT = 8
# The browser's own timeout for one script line that waits for the screen.
EXPECT_SECONDS = 30


def code_of(ch):
    if ch.isascii() and ch.isalpha():
        return "Key" + ch.upper(), ord(ch.upper())
    if ch.isdigit():
        return "Digit" + ch, ord(ch)
    if ch == " ":
        return "Space", 32
    return "", 0


class Replay:
    """Replays one script into an open page; on_screen(kind, name) is called at every
    screen and png line (kind "screen" or "png")."""

    def __init__(self, browser, on_screen):
        self.browser = browser
        self.on_screen = on_screen
        self.keys = browser.evaluate("window.polariskop.keysTaken()")
        self.polls = 0
        self.line = ""

    def settle(self, keys_added):
        """Waits until the program has read keys_added more keys and has polled the empty
        keyboard twice since the events were sent."""
        self.keys += keys_added
        self.wait_for(
            "window.polariskop.ended !== null || (window.polariskop.eventsWaiting() === 0 && "
            f"window.polariskop.keysTaken() >= {self.keys} && window.polariskop.idle() >= 2 && "
            f"window.polariskop.polls() >= {self.polls} + 2)",
            timeout=EXPECT_SECONDS)

    def wait_for(self, condition, timeout):
        try:
            self.browser.wait_for(condition, timeout=timeout)
        except TimeoutError as e:
            state = self.browser.evaluate(
                "JSON.stringify({keys: polariskop.keysTaken(), idle: polariskop.idle(),"
                " polls: polariskop.polls(), focus: document.activeElement.id,"
                " ended: polariskop.ended})")
            raise TimeoutError(f"{e}\nat script line: {self.line}\npage: {state}\nscreen:\n"
                               + self.browser.evaluate("polariskop.screenText()")) from None

    def sent(self):
        """Notes the program's polls as the next events are sent."""
        self.polls = self.browser.evaluate("window.polariskop.polls()")

    def press(self, code, key, key_code, modifiers=0, text=None):
        self.sent()
        self.browser.key("keyDown", code, key, modifiers, key_code, text)
        self.browser.key("keyUp", code, key, modifiers, key_code)

    def type_text(self, text):
        for ch in text:
            code, key_code = code_of(ch)
            shift = SHIFT if ch.isascii() and ch.isupper() else 0
            self.press(code, ch, key_code, shift, text=ch)
            self.settle(1)

    def alt_down(self):
        self.sent()
        self.browser.key("rawKeyDown", "AltLeft", "Alt", ALT, 18)

    def alt_up(self):
        self.sent()
        self.browser.key("keyUp", "AltLeft", "Alt", 0, 18)

    def run_line(self, line):
        word, _, rest = line.partition(" ")
        if word == "type":
            self.type_text(rest)
        elif word == "key":
            for name in rest.split():
                code, key, key_code = NAMED_KEYS[name.lower()]
                self.sent()
                self.browser.key("rawKeyDown", code, key, 0, key_code)
                self.browser.key("keyUp", code, key, 0, key_code)
                self.settle(0 if name.lower() == "printscreen" else 1)
        elif word == "alt":
            self.alt_down()
            self.settle(0)
            self.alt_up()
            self.settle(0)
        elif word.startswith("alt+"):
            ch = word[4:].lower()
            code, key_code = code_of(ch)
            self.alt_down()
            self.settle(0)
            self.sent()
            self.browser.key("rawKeyDown", code, ch, ALT, key_code)
            self.browser.key("keyUp", code, ch, ALT, key_code)
            self.alt_up()
            self.settle(1)
        elif word == "altdown":
            self.alt_down()
            self.settle(0)
        elif word == "altup":
            self.alt_up()
            self.settle(0)
        elif word == "wait":
            time.sleep(float(rest))
            self.sent()
            self.settle(0)
        elif word == "expect":
            self.sent()
            self.wait_for(f"window.polariskop.screenText().includes({json.dumps(rest)})",
                          timeout=EXPECT_SECONDS)
            self.settle(0)
        elif word == "expect-exit":
            self.wait_for("window.polariskop.ended !== null", timeout=EXPECT_SECONDS)
        elif word in ("screen", "png"):
            self.on_screen(word, rest)
        elif word == "clock":
            raise ValueError("clock: the browser's clock cannot be set (a headless-only line)")
        else:
            raise ValueError(f"unknown script line: {line}")

    def run(self, script_text):
        for raw in script_text.splitlines():
            line = raw.strip()
            if line and not line.startswith("#"):
                self.line = line
                self.run_line(line)
