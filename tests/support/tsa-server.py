#!/usr/bin/env python3
"""tsa-server.py DIR COUNT -- an RFC 3161 timestamp server on 127.0.0.1 for tests.

Answers COUNT requests with `openssl ts -reply`, using DIR/tsa.cnf made by
test-certificates.sh, then exits; 30 s without a request count as one, so a
test whose signing failed early is not held for long. Prints its URL on the
first line of standard output once it listens, so a test waits for that line
instead of a fixed delay.
"""
import http.server
import subprocess
import sys
import tempfile

folder, count = sys.argv[1], int(sys.argv[2])


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.NamedTemporaryFile(dir=folder) as q, tempfile.NamedTemporaryFile(dir=folder) as r:
            q.write(query)
            q.flush()
            subprocess.run(["openssl", "ts", "-reply", "-config", folder + "/tsa.cnf", "-queryfile", q.name,
                            "-out", r.name], check=True, capture_output=True)
            reply = r.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
server.timeout = 30
print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
for _ in range(count):
    server.handle_request()
