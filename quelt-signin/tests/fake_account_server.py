#!/usr/bin/env python3
"""A stand-in for the account site, on 127.0.0.1, for tests.

Routes as the program expects them: the authorise page (which approves at once and
sends the browser back to the redirect address), the token exchange (which checks the
proof key), who-am-I, destinations and sign-out. Tests steer it through /test/...:
  POST /test/mode  {"mode": "normal"|"slow"|"error500"|"malformed"|"expired"|"deny"|"nodest"}
  GET  /test/log   the requests seen: [{"method", "path", "auth"}] (auth: whether a token came)
  GET  /test/tokens the tokens issued so far
  GET  /test/code?challenge=C  a code for that challenge, as the authorise page gives
Prints "PORT <n>" on its first line once it listens.
"""
import base64
import hashlib
import json
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlsplit

lock = threading.Lock()
mode = "normal"
codes = {}      # code -> challenge
tokens = set()  # live tokens
issued = []     # every token ever issued
log = []


def b64url(data):
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass  # quiet: the test reads /test/log

    def reply(self, status, body, content_type="application/json", headers=()):
        data = body if isinstance(body, bytes) else (json.dumps(body) if content_type == "application/json" else body).encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def bearer(self):
        auth = self.headers.get("Authorization", "")
        return auth[7:] if auth.startswith("Bearer ") else None

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def record(self):
        with lock:
            log.append({"method": self.command, "path": urlsplit(self.path).path, "auth": self.bearer() is not None})

    def misbehave(self):
        """The failure modes shared by the API routes; True when answered."""
        if mode == "slow":
            time.sleep(3)
        elif mode == "error500":
            self.reply(500, "<h1>Server error</h1>", "text/html")
            return True
        elif mode == "malformed":
            self.reply(200, b"{not json", "application/json")
            return True
        return False

    def do_GET(self):
        url = urlsplit(self.path)
        if url.path.startswith("/test/"):
            with lock:
                if url.path == "/test/log":
                    return self.reply(200, log)
                if url.path == "/test/tokens":
                    return self.reply(200, issued)
                if url.path == "/test/code":
                    # A code as the authorise page would give it, without a browser.
                    code = secrets.token_urlsafe(16)
                    codes[code] = parse_qs(url.query).get("challenge", [""])[0]
                    return self.reply(200, {"code": code})
            return self.reply(404, {})
        self.record()
        if url.path == "/account/authorize/":
            q = {k: v[0] for k, v in parse_qs(url.query).items()}
            redirect, state = q.get("redirect", ""), q.get("state", "")
            if mode == "deny":
                return self.reply(302, b"", headers=[("Location", redirect + "?" + urlencode({"error": "access_denied", "state": state}))])
            code = secrets.token_urlsafe(16)
            with lock:
                codes[code] = q.get("challenge", "")
            return self.reply(302, b"", headers=[("Location", redirect + "?" + urlencode({"code": code, "state": state}))])
        if self.misbehave():
            return
        token = self.bearer()
        with lock:
            known = token in tokens and mode != "expired"
        if not known:
            return self.reply(401, {"error": "not signed in"})
        if url.path == "/api/whoami/":
            return self.reply(200, {"username": "ada@example.org", "name": "Ada Lovelace"})
        if url.path == "/api/destinations/":
            if mode == "nodest":
                return self.reply(404, {"error": "no streaming here"})
            return self.reply(200, {"destinations": [{"id": "d1", "name": "Reading room"}, {"id": "d2", "name": "Print shop"}]})
        return self.reply(404, {})

    def do_POST(self):
        url = urlsplit(self.path)
        raw = self.body()
        global mode
        if url.path == "/test/mode":
            with lock:
                mode = json.loads(raw)["mode"]
            return self.reply(200, {})
        self.record()
        if self.misbehave():
            return
        if url.path == "/api/token/":
            try:
                req = json.loads(raw)
            except ValueError:
                return self.reply(400, {"error": "invalid_request"})
            with lock:
                challenge = codes.pop(req.get("code", ""), None)
            if challenge is None or b64url(hashlib.sha256(req.get("verifier", "").encode()).digest()) != challenge:
                return self.reply(400, {"error": "invalid_grant"})
            token = "tok-" + secrets.token_urlsafe(24)
            with lock:
                tokens.add(token)
                issued.append(token)
            return self.reply(200, {"token": token})
        if url.path == "/api/sign-out/":
            with lock:
                tokens.discard(self.bearer())
            return self.reply(200, {})
        return self.reply(404, {})


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
