#!/usr/bin/env python3
"""A local model runtime for the application benchmark: an OpenAI-compatible server on
127.0.0.1 that answers at once. GET .../models lists one model; POST .../chat/completions
streams one chunk holding {"rewritten": "Rewritten N, thanks."}. Writes its port to PORT-FILE
and, per request, "models MS" or "rewrite MS" to LOG-FILE: the milliseconds from the parsed
request to the answer's last byte.
Usage: fake-engine.py PORT-FILE LOG-FILE"""
import itertools
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

rewrites = itertools.count(1)


class Engine(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, kind, start, content_type, body):
        self.send_response(200)
        self.send_header("content-type", content_type)
        self.send_header("content-length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        with open(sys.argv[2], "a") as log:
            log.write(f"{kind} {(time.monotonic() - start) * 1000:.2f}\n")

    def do_GET(self):
        start = time.monotonic()
        if not self.path.rstrip("/").endswith("/models"):
            self.send_error(404)
            return
        self.answer("models", start, "application/json", json.dumps({"data": [{"id": "bench"}]}).encode())

    def do_POST(self):
        start = time.monotonic()
        self.rfile.read(int(self.headers.get("content-length", "0")))
        text = json.dumps({"rewritten": f"Rewritten {next(rewrites)}, thanks."})
        chunks = [{"choices": [{"delta": {"content": text}, "finish_reason": None}]},
                  {"choices": [{"delta": {}, "finish_reason": "stop"}]}]
        body = "".join(f"data: {json.dumps(c)}\n\n" for c in chunks) + "data: [DONE]\n\n"
        self.answer("rewrite", start, "text/event-stream", body.encode())

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Engine)
with open(sys.argv[1], "w") as port:
    port.write(str(server.server_address[1]))
server.serve_forever()
