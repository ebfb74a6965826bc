"""Test control: canned faults for the next answers of a path, and the log of requests received."""

from collections import deque
from dataclasses import dataclass
import json
import threading
import time

from .httpbase import Reply, json_reply

SERVICES = ("exchange", "short", "site")
LOG_LIMIT = 5000


@dataclass
class Fault:
    service: str
    path: str  # exact, or a prefix when it ends in "*"
    remaining: int
    status: int = 0
    body: str = None
    content_type: str = "application/json; charset=utf-8"
    delay: float = 0.0
    drop: bool = False
    perform: bool = False  # carry the request out before faking or dropping its answer

    @property
    def replaces(self):
        return self.drop or self.status or self.body is not None

    def matches(self, service, path):
        if service != self.service:
            return False
        return path.startswith(self.path[:-1]) if self.path.endswith("*") else path == self.path

    def reply(self):
        body = (self.body if self.body is not None else "").encode("utf-8")
        return Reply(self.status or 200, body, self.content_type)

    def describe(self):
        return {
            "service": self.service,
            "path": self.path,
            "count": self.remaining,
            "status": self.status,
            "body": self.body,
            "delay": self.delay,
            "drop": self.drop,
            "perform": self.perform,
        }


class Control:
    def __init__(self):
        self._lock = threading.Lock()
        self._faults = []
        self._log = deque(maxlen=LOG_LIMIT)

    def record(self, service, request):
        with self._lock:
            self._log.append(
                {
                    "service": service,
                    "method": request.method,
                    "path": request.path,
                    "query": request.query,
                    "headers": request.headers,
                    "body": request.body.decode("utf-8", "replace"),
                    "time": time.time(),
                }
            )

    def take_fault(self, service, path):
        with self._lock:
            for fault in self._faults:
                if fault.matches(service, path):
                    fault.remaining -= 1
                    if fault.remaining <= 0:
                        self._faults.remove(fault)
                    return fault
        return None

    def add_faults(self, specs):
        """Adds every fault of the list, or none when one of them is malformed."""
        faults = [_parse_fault(spec) for spec in specs]
        with self._lock:
            self._faults.extend(faults)

    def faults(self):
        with self._lock:
            return [f.describe() for f in self._faults]

    def requests(self, service=None, path=None):
        with self._lock:
            return [
                r
                for r in self._log
                if (service is None or r["service"] == service)
                and (path is None or r["path"] == path)
            ]

    def reset(self):
        with self._lock:
            self._faults.clear()
            self._log.clear()


def _parse_fault(spec):
    if (
        not isinstance(spec, dict)
        or not isinstance(spec.get("path"), str)
        or not spec["path"].startswith("/")
    ):
        raise ValueError("a fault needs a path that begins with /")
    service = spec.get("service", "exchange")
    if service not in SERVICES:
        raise ValueError(f"service must be one of {', '.join(SERVICES)}")
    count = spec.get("count", 1)
    status = spec.get("status", 0)
    delay = spec.get("delay", 0)
    body = spec.get("body")
    if not isinstance(count, int) or count < 1:
        raise ValueError("count must be a positive whole number")
    if not isinstance(status, int) or not (status == 0 or 100 <= status <= 599):
        raise ValueError("status must be an HTTP status")
    if not isinstance(delay, (int, float)) or not 0 <= delay <= 120:
        raise ValueError("delay must be 0 to 120 seconds")
    if body is not None and not isinstance(body, str):
        raise ValueError("body must be text")
    fault = Fault(
        service=service,
        path=spec["path"],
        remaining=count,
        status=status,
        body=body,
        content_type=spec.get("contentType", "application/json; charset=utf-8"),
        delay=float(delay),
        drop=bool(spec.get("drop", False)),
        perform=bool(spec.get("perform", False)),
    )
    if not (fault.replaces or fault.delay):
        raise ValueError("a fault needs a status, a body, a delay or drop")
    return fault


class ControlApi:
    """The /_control/... endpoint. Loopback only, like everything the sandbox serves."""

    def __init__(self, control, sandbox):
        self.control = control
        self.sandbox = sandbox  # gives info(), reseed() and the world

    def handle(self, request, client_host):
        if client_host not in ("127.0.0.1", "::1"):
            return json_reply({"error": "The control endpoint answers loopback only"}, 403)
        route = (request.method, request.path.rstrip("/"))
        try:
            if route == ("GET", "/_control"):
                return json_reply(self.sandbox.info())
            if route == ("GET", "/_control/faults"):
                return json_reply({"faults": self.control.faults()})
            if route == ("POST", "/_control/faults"):
                specs = _json_body(request)
                self.control.add_faults(specs if isinstance(specs, list) else [specs])
                return json_reply({"ok": True, "faults": self.control.faults()})
            if route == ("GET", "/_control/requests"):
                found = self.control.requests(
                    request.query.get("service"), request.query.get("path")
                )
                return json_reply({"requests": found})
            if route == ("POST", "/_control/reset"):
                options = _json_body(request) if request.body else {}
                self.control.reset()
                if isinstance(options, dict) and options.get("state"):
                    self.sandbox.reseed()
                return json_reply({"ok": True})
            if route == ("POST", "/_control/private-keys"):
                options = _json_body(request) if request.body else {}
                return json_reply(
                    self.sandbox.add_private_key(str((options or {}).get("amount", "0.1")))
                )
            if route == ("POST", "/_control/accounts"):
                options = _json_body(request) if request.body else {}
                return json_reply(self.sandbox.mint_account(str((options or {}).get("like", ""))))
            if request.method == "GET" and request.path.startswith("/_control/accounts/"):
                login = request.path[len("/_control/accounts/") :]
                found = self.sandbox.account_report(login)
                return json_reply(found) if found else json_reply({"error": "No such account"}, 404)
        except ValueError as error:
            return json_reply({"error": str(error)}, 400)
        return json_reply({"error": "Not found"}, 404)


def _json_body(request):
    try:
        return json.loads(request.body.decode("utf-8") or "null")
    except (UnicodeDecodeError, json.JSONDecodeError):
        raise ValueError("the body must be JSON") from None
