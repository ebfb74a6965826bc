"""A small client of the sandbox for tests: public and signed exchange calls made the way the app
makes them, the short-address service, the site and the control endpoint."""

import base64
import hashlib
import hmac
import http.client
import json
import ssl
from urllib.parse import quote, urlencode, urlsplit

from driver import read_ready

APP_ID = "6f0d7c52-93a1-4b8e-a2f4-1c5e9b7d3a60"
DEVICE_NAME = "iPhone5,2.02:00:5e:10:00:01"
TIMEOUT = 15
UNRESERVED = "-_.!~*'()"  # what the app leaves unencoded besides letters and digits


def form(fields):
    """The app's form body: fields in the order given, values percent-encoded byte by byte."""
    return "&".join(
        f"{name}={quote(str(value), safe=UNRESERVED)}" for name, value in fields
    ).encode("ascii")


class Answer:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    @property
    def text(self):
        return self.body.decode("utf-8")

    def json(self):
        return json.loads(self.body)


class SandboxClient:
    def __init__(self, ready=None):
        self.ready = ready if ready is not None else read_ready()
        self.tls = ssl.create_default_context(cafile=self.ready["caFile"])

    def request(self, url, body=None, headers=None, method=None):
        """One HTTP(S) request on a fresh connection; TLS checked against the sandbox's CA."""
        parts = urlsplit(url)
        if parts.scheme == "https":
            connection = http.client.HTTPSConnection(
                parts.hostname, parts.port, timeout=TIMEOUT, context=self.tls
            )
        else:
            connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=TIMEOUT)
        target = parts.path + (f"?{parts.query}" if parts.query else "")
        all_headers = dict(headers or {})
        if body is not None:
            all_headers.setdefault(
                "Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"
            )
        try:
            connection.request(
                method or ("POST" if body is not None else "GET"), target, body, all_headers
            )
            response = connection.getresponse()
            return Answer(response.status, dict(response.getheaders()), response.read())
        finally:
            connection.close()

    def post(self, path, fields=(), headers=None):
        return self.request(self.ready["exchange"] + path, form(fields), headers)

    def public(self, path, fields=()):
        return self.post(path, fields).json()

    def activate(self, label="full", name=DEVICE_NAME, app=APP_ID):
        """A fresh API key from one of the seeded activation keys (by label) or any key text (a
        minted account's among them)."""
        keys = self.ready["activationKeys"]
        key = keys[label]["key"] if label in keys else label
        answer = self.public("/api/0/activate.php", [("name", name), ("app", app), ("key", key)])
        if "error" in answer:
            raise AssertionError(f"activation refused: {answer['error']}")
        return Session(self, answer)

    def short(self, segment):
        return self.request(
            f"{self.ready['shortAddress']}/{segment}", headers={"Content-Type": "text/html"}
        )

    def site(self, path):
        return self.request(self.ready["site"] + path)

    def control(self, path, data=None):
        body = None if data is None else json.dumps(data).encode("utf-8")
        headers = {"Content-Type": "application/json"} if body is not None else None
        return self.request(f"{self.ready['control']}{path}", body, headers).json()

    def fault(self, path, **spec):
        return self.control("/faults", {"path": path, **spec})

    def mint_account(self, like):
        """A fresh account like the seeded one of label `like`, for this test alone: `key` (its
        activation key), `login`, `address`."""
        return self.control("/accounts", {"like": like})

    def account(self, login):
        return self.control(f"/accounts/{login}")

    def requests(self, service=None, path=None):
        """The requests the sandbox received, oldest first (its log keeps the last 5000)."""
        query = urlencode([(k, v) for k, v in (("service", service), ("path", path)) if v])
        return self.control("/requests" + (f"?{query}" if query else ""))["requests"]

    def pending_faults(self):
        return self.control("/faults")["faults"]

    def reset(self, state=False):
        """Forgets pending faults and the request log; with state, also issued keys and orders."""
        return self.control("/reset", {"state": True} if state else {})


class Session:
    """One API key with its secret and its own growing nonce."""

    def __init__(self, client, activation):
        self.client = client
        self.key = activation["Rest-Key"]
        self.secret = activation["Secret"]
        self.rights = activation["Rights"]
        self.nonce = 0

    def sign(self, body):
        digest = hmac.new(base64.b64decode(self.secret), body, hashlib.sha512).digest()
        return base64.b64encode(digest).decode("ascii")

    def raw(self, path, fields, signature=None, key=None):
        """A signed POST of exactly these fields (the nonce among them as the caller puts it)."""
        body = form(fields)
        headers = {
            "Rest-Key": key if key is not None else self.key,
            "Rest-Sign": signature if signature is not None else self.sign(body),
        }
        return self.client.post(path, fields, headers)

    def call(self, path, *fields, group_first=False):
        """A signed call, the next nonce first (after group1 for the send, as the app puts it)."""
        self.nonce += 1
        ordered = list(fields)
        ordered.insert(1 if group_first else 0, ("nonce", self.nonce))
        answer = self.raw(path, ordered)
        if answer.status != 200:
            raise AssertionError(f"{path} answered HTTP {answer.status}")
        return answer.text if path.endswith(".csv") else answer.json()
