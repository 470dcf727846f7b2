#!/usr/bin/env python3
"""Serves the browser build's site for local use: only on 127.0.0.1 and only the files of
the site directory (default build-web/site), with the headers that make the page
cross-origin isolated (so that it runs its threaded build), or with --no-isolation without
them, as many static hosts serve it (the page's service worker then adds them).
Usage: serve.py [--port N] [--no-isolation] [DIRECTORY]"""
import argparse
import functools
import http.server
import os
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
    }

    isolated = True

    def end_headers(self):
        # The page is cross-origin isolated, and always fetched anew after a build.
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404, "No listing")
        return None

    def log_message(self, format, *args):
        if os.environ.get("POLARISKOP_SERVE_QUIET") is None:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("directory", nargs="?", default="build-web/site")
    parser.add_argument("--port", type=int, default=8021)
    parser.add_argument("--no-isolation", action="store_true",
                        help="without the cross-origin isolation headers")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.directory, "index.html")):
        sys.exit(f"serve.py: no site in {args.directory} (build it with make web)")
    handler_class = type("Handler", (SiteHandler,), {"isolated": not args.no_isolation})
    handler = functools.partial(handler_class, directory=os.path.abspath(args.directory))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print(f"polariskop: http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
