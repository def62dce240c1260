#!/usr/bin/python3
"""Serves the built page as a static host configured for it would (README: In the browser).

Each file goes out as its brotli or gzip copy beside it (FILE.br, FILE.gz) where the browser
accepts that encoding, with Vary: Accept-Encoding, over connections kept alive; every answer
must be revalidated (Cache-Control: no-cache, with an ETag), since the page's file names stay
the same from one build to the next, and the service worker keeps the copy for playing offline.

Usage: serve.py PAGE_DIR [PORT]    (PORT 0: any free port; the one taken is printed)
"""
import functools
import http.server
import os
import sys
import threading

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # Keep-alive: the page's files come over the connections the browser has open, not a new
    # one each (a round trip more on a slow network). Every answer says its length.
    protocol_version = "HTTP/1.1"
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass

    # A browser that has what it wanted, or went offline, may hang up mid-answer.
    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_head(self):
        path = self.translate_path(self.path)
        if self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        accepted = self.headers.get("Accept-Encoding", "")
        encoding, served = next(((name, path + suffix) for name, suffix in ENCODINGS
                                 if name in accepted and os.path.isfile(path + suffix)),
                                (None, path))
        status = os.stat(served)
        tag = f'"{status.st_mtime_ns:x}-{status.st_size:x}"'
        if self.headers.get("If-None-Match") == tag:
            self.send_response(304)
            self.send_caching(tag)
            self.end_headers()
            return None
        body = open(served, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(status.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_caching(tag)
        self.end_headers()
        return body

    def send_caching(self, tag):
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)


def serve(folder, port=0):
    """A server of `folder` on 127.0.0.1:port, answering on a thread of its own."""
    handler = functools.partial(PageHandler, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


if __name__ == "__main__":
    server = serve(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 8000)
    print(f"web: serving the game on http://127.0.0.1:{server.server_port}/ (Ctrl+C stops)",
          flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        server.shutdown()
