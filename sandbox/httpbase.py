"""What the three services share: a threaded server bound to loopback (with TLS where asked), and a
request handler that records every request and lets the control endpoint fake or break answers."""

from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
import json
import socket
import ssl
import struct
import sys
import time
import traceback
from urllib.parse import parse_qsl, urlsplit

LOOPBACK = "127.0.0.1"
HANDSHAKE_TIMEOUT = 10
MAX_BODY = 1 << 20  # every real request is a short form


@dataclass
class Reply:
    status: int
    body: bytes
    content_type: str
    headers: dict = field(default_factory=dict)


def json_reply(data, status=200):
    return Reply(
        status,
        json.dumps(data, ensure_ascii=False).encode("utf-8"),
        "application/json; charset=utf-8",
    )


def text_reply(text, status=200, content_type="text/plain; charset=utf-8"):
    return Reply(status, text.encode("utf-8"), content_type)


def html_reply(html, status=200):
    return text_reply(html, status, "text/html; charset=utf-8")


@dataclass
class Request:
    method: str
    path: str
    query: dict
    headers: dict
    body: bytes
    host: str  # the Host header as the client sent it

    def form(self):
        """Form fields of the body; a field given twice counts with its first value."""
        fields = {}
        for name, value in parse_qsl(self.body.decode("utf-8", "replace"), keep_blank_values=True):
            fields.setdefault(name, value)
        return fields

    def fields(self):
        """Form fields of a POST, or the query of a GET, for the endpoints that take either."""
        return self.form() if self.method == "POST" else self.query


class SandboxServer(ThreadingHTTPServer):
    """Listens on loopback only. With a TLS context the handshake runs in the request's own thread,
    so a slow or broken client never holds up the others."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, handler, service, control, tls=None, **context):
        self.service = service
        self.control = control
        self.tls = tls
        self.context = context
        super().__init__((LOOPBACK, port), handler)

    @property
    def port(self):
        return self.server_address[1]

    @property
    def base_url(self):
        return f"{'https' if self.tls else 'http'}://{LOOPBACK}:{self.port}"

    def finish_request(self, request, client_address):
        if not self.tls:
            return super().finish_request(request, client_address)
        request.settimeout(HANDSHAKE_TIMEOUT)
        try:
            secure = self.tls.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return None
        try:
            self.RequestHandlerClass(secure, client_address, self)
        finally:
            secure.close()
        return None

    def handle_error(self, request, client_address):
        # Clients that hang up mid-request are normal here; anything else is worth a trace.
        error = sys.exc_info()[1]
        if not isinstance(error, (ConnectionError, ssl.SSLError, TimeoutError, socket.timeout)):
            traceback.print_exc()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # An answer's headers and body leave in two sends; with Nagle's algorithm on, the body would
    # wait for the client's delayed acknowledgement of the headers (about 40 ms on loopback).
    disable_nagle_algorithm = True
    timeout = 60
    server_version = "QuenlioSandbox/1.0"

    def route(self, request):
        """The service's own answer to a request: a Reply."""
        raise NotImplementedError

    def control(self, request):
        """Answers /_control/... on the service that hosts the control endpoint; None elsewhere."""
        return None

    def do_GET(self):
        self._serve("GET")

    def do_POST(self):
        self._serve("POST")

    def log_message(self, *args):
        pass  # quiet: the control endpoint keeps the request log

    def _serve(self, method):
        body = self._read_body()
        if body is None:
            return
        url = urlsplit(self.path)
        request = Request(
            method=method,
            path=url.path,
            query=dict(parse_qsl(url.query, keep_blank_values=True)),
            headers=dict(self.headers.items()),
            body=body,
            host=self.headers.get("Host", ""),
        )
        if request.path == "/_control" or request.path.startswith("/_control/"):
            self._send(self.control(request) or json_reply({"error": "Not found"}, 404))
            return
        control = self.server.control
        control.record(self.server.service, request)
        fault = control.take_fault(self.server.service, request.path)
        if fault and fault.delay:
            time.sleep(fault.delay)
        reply = None
        if not (fault and fault.replaces and not fault.perform):
            reply = self._answer(request)
        if fault and fault.drop:
            self._drop()
        elif fault and fault.replaces:
            self._send(fault.reply())
        else:
            self._send(reply)

    def _answer(self, request):
        try:
            return self.route(request)
        except Exception:  # a fault of the sandbox itself: answer like a broken server would
            traceback.print_exc()
            return json_reply({"error": "Internal sandbox error"}, 500)

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            self.close_connection = True
            self._send(text_reply("Chunked bodies are not supported\n", 411))
            return None
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            length = -1
        if length < 0:
            self.close_connection = True
            self._send(text_reply("Bad Content-Length\n", 400))
            return None
        if length > MAX_BODY:
            self.close_connection = True
            self._send(text_reply("Body too large\n", 413))
            return None
        return self.rfile.read(length) if length else b""

    def _send(self, reply):
        self.send_response(reply.status)
        self.send_header("Content-Type", reply.content_type)
        self.send_header("Content-Length", str(len(reply.body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in reply.headers.items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(reply.body)

    def _drop(self):
        """Ends the connection at once with no answer (a reset), as a failing network would."""
        self.close_connection = True
        try:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        except OSError:
            pass
